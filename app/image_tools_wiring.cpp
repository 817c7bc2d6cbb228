#include <QMainWindow>
#include <QPointer>

#include "app/subsystems.h"
#include "library/ui/sticker_manager_tab.h"
#include "platform/printer_port.h"
#include "printing/sticker_printing.h"
#include "printing/ui/image_editor_dialog.h"
#include "printing/ui/sticker_form_link.h"

namespace tavorin {

namespace {

using TabRef = std::shared_ptr<QPointer<StickerManagerTab>>;

// The one place that knows where the sticker form keeps what the image tools read and change.
StickerFormLink sticker_form_link(StickerApp& app, TabRef tab) {
  StickerFormLink l;
  l.image_path = [&app] { return app.image_path; };
  l.printer = [tab] { return *tab ? (*tab)->printer_var->get() : QString(); };
  l.landscape = [&app] { return app.sticker_orientation_var->get() == ORIENTATION_LANDSCAPE; };
  l.edits = [tab] { return *tab ? (*tab)->edits() : _default_edits(); };
  l.set_edits = [tab](const ImageEdits& e) {
    if (*tab) (*tab)->set_edits(e);
  };
  l.show_preview = [tab](const QString& path) {
    if (*tab) (*tab)->show_preview(path);
  };
  l.schedule_autosave = [&app] { app._schedule_autosave_sticker(); };
  l.current_sticker_id = [&app] { return app.current_sticker_id; };
  l.set_image_path = [&app, tab](const QString& path) {
    app.image_path = path;
    if (*tab) (*tab)->_apply_image_status(path);
  };
  l.load_stickers = [tab] {
    if (*tab) (*tab)->load_stickers();
  };
  return l;
}

}  // namespace

void connect_image_tools(StickerApp& app, StickerTabHooks& hooks, TabRef tab) {
  const StickerFormLink form = sticker_form_link(app, tab);
  hooks.open_image_editor = [&app, form] {
    ImageEditorContext context;
    context.parent = app.root;
    context.form = form;
    context.port = &printer_port();
    context.import_dpi = [&app] { return int(app._import_dpi); };
    open_image_editor(context);
  };
}

}  // namespace tavorin
