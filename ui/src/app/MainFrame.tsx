import './MainFrame.css';

import { appStore } from './appStore';
import { CrashBanner } from './banners/CrashBanner';
import { UnsavedEditBanner } from './banners/UnsavedEditBanner';
import { UpdateBanner } from './banners/UpdateBanner';
import { ConfirmDialog } from './dialogs/ConfirmDialog';
import { dialogComponent } from './dialogs/dialogRegistry';
import { EditorArea } from './editor/EditorArea';
import { PrompterLayer } from './frame/PrompterLayer';
import { leaveSafely } from './frame/mainWindowGuards';
import { FirstRunGuide } from './onboarding/FirstRunGuide';
import { Toast } from './frame/Toast';
import { ScriptList } from './library/ScriptList';
import { Sidebar } from './library/Sidebar';

/**
 * The main window: the banners over the working area (sidebar, script
 * list, editor), and on top, in stacking order, the open dialog, the
 * confirmation, the prompter, the first-run guide and the toast.
 */
export function MainFrame() {
  const Dialog = dialogComponent(appStore((state) => state.dialog));
  const confirm = appStore((state) => state.confirm);
  const prompterOpen = appStore((state) => state.prompterOpen);
  const onboarded = appStore((state) => state.onboarded);

  return (
    <div className="main-frame">
      <UpdateBanner leave={leaveSafely} />
      <UnsavedEditBanner />
      <CrashBanner />
      <main className="main-frame__work">
        <Sidebar />
        <ScriptList />
        <EditorArea />
      </main>
      {Dialog !== null && <Dialog />}
      {confirm !== null && (
        <div className="main-frame__confirm">
          <ConfirmDialog request={confirm} />
        </div>
      )}
      {prompterOpen && <PrompterLayer />}
      {!onboarded && <FirstRunGuide />}
      <Toast />
    </div>
  );
}
