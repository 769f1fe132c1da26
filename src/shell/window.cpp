/*
 * Maps the exact, case-sensitive edge names to Edge values by a linear scan of eight pairs. Any
 * other text, including lower-case spellings, gives nothing.
 */
#include "shell/window.h"

#include <array>
#include <utility>

namespace shell {

std::optional<Edge> edge_named(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Edge>, 8> kEdges = {{
      {"North", Edge::North},
      {"NorthEast", Edge::NorthEast},
      {"East", Edge::East},
      {"SouthEast", Edge::SouthEast},
      {"South", Edge::South},
      {"SouthWest", Edge::SouthWest},
      {"West", Edge::West},
      {"NorthWest", Edge::NorthWest},
  }};
  for (const auto& [edge_name, edge] : kEdges) {
    if (edge_name == name) return edge;
  }
  return std::nullopt;
}

}  // namespace shell
