/*
 * Supplies the sticker form's image hooks and the command that captures a picture region as a new
 * sticker. Each command fills a context of callbacks when it is invoked and passes it to the
 * dialog code, so the preferences are read through the shell as the dialog asks for them, not when
 * the wiring is set up. The two form hooks reach their tab through a shared guarded pointer, while
 * the capture command needs no tab and is put in place when the menu is built.
 */
#include <QMainWindow>
#include <QPointer>

#include "app/subsystems.h"
#include "core/app_paths.h"
#include "core/db.h"
#include "library/sticker_image_paths.h"
#include "library/sticker_list.h"
#include "library/sticker_record.h"
#include "library/ui/sticker_manager_tab.h"
#include "platform/printer_port.h"
#include "printing/image_intake.h"
#include "printing/sticker_printing.h"
#include "printing/ui/find_missing_image_dialog.h"
#include "printing/ui/image_editor_dialog.h"
#include "printing/ui/pdf_capture_dialog.h"

namespace tavorin {

// The pointer inside `tab` may still be null here: the caller sets it only after constructing the
// form that receives these hooks. The lambdas therefore share the holder and test it at each call,
// which also covers a form that has since been destroyed.
void connect_image_tools(StickerApp& app, StickerTabHooks& hooks, std::shared_ptr<QPointer<StickerManagerTab>> tab) {
  hooks.open_image_editor = [&app, tab] {
    if (!*tab) return;
    ImageEditorContext context;
    context.parent = app.root;
    context.port = &printer_port();
    context.import_dpi = [&app] { return int(app.preferences().import_dpi()); };
    open_image_editor(**tab, context);
  };
  hooks.find_missing_image = [&app, tab] {
    if (!*tab) return;
    MissingImageContext context;
    context.parent = app.root;
    context.last_browse_dir = [&app] { return app.preferences().last_browse_dir; };
    context.set_last_browse_dir = [&app](const QString& folder) { app.preferences().last_browse_dir = folder; };
    context.data_dir = [] { return paths().APP_DIR; };
    context.require_pin = [&app](const QString& action) { return app._require_pin(action); };
    context.read_image_paths = [] {
      Connection conn = get_conn();
      std::vector<StickerImagePath> out;
      // Stickers without an image path are left out, so the finder gets no entry for them: of
      // three rows with paths "a.png", "" and "b.png", two are returned.
      for (const StickerListRow& r : read_sticker_rows(conn))
        if (!r.image_path.isEmpty()) out.push_back({r.id, r.name, r.image_path});
      return out;
    };
    context.write_image_paths = set_sticker_image_paths;
    context.exec_modal = [&app](QDialog& d) { return app.exec_modal(d); };
    MissingImageFinder(**tab, context)._find_missing_image();
  };
}

void add_image_capture(StickerAppOps& ops) {
  // Copied before the slot is overwritten. Calling ops.build_menu from inside the new lambda would
  // not reach the builder that was there first.
  auto previous_menu = ops.build_menu;
  ops.build_menu = [previous_menu](StickerApp& app) {
    app.ops.pdf_image_capture = [&app] {
      CaptureContext context;
      context.parent = app.root;
      context.last_browse_dir = [&app] { return app.preferences().last_browse_dir; };
      context.set_last_browse_dir = [&app](const QString& folder) { app.preferences().last_browse_dir = folder; };
      context.import_dpi = [&app] { return int(app.preferences().import_dpi()); };
      context.get_printers = [] { return get_printers(); };
      context.shared_images_dir = [] { return shared_images_dir(); };
      context.require_pin = [&app](const QString& action) { return app._require_pin(action); };
      // A new top-level sticker: quantity 1, bonus 1, all default edits, portrait, not private.
      context.insert_sticker = [](const CapturedSticker& s, const QString& image_path) {
        StickerFields f;
        f.name = s.name;
        f.image_path = image_path;
        f.printer = s.printer;
        f.edits = QStringLiteral("{}");
        f.tags = s.tags;
        f.brands = s.brands;
        write_sticker(f, std::nullopt);
      };
      context.library_changed = [&app] { emit app.library_changed(); };
      context.exec_modal = [&app](QDialog& d) { return app.exec_modal(d); };
      PdfCapture(context).pdf_image_capture();
    };
    if (previous_menu) previous_menu(app);
  };
}

}  // namespace tavorin
