#pragma once
#include <string_view>

namespace app::embedded {

// The product's logo (ui/src/assets/logo.svg), compiled in for the window icon.
extern const std::string_view kLogoSvg;

}  // namespace app::embedded
