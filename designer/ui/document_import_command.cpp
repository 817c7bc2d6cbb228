// A Photoshop, Illustrator or Word document chosen with the Image button becomes new elements.
#include <QApplication>
#include <QCursor>

#include "designer/doc_import.h"
#include "designer/element_commands.h"
#include "designer/ui/label_builder_tab.h"

namespace tavorin {

namespace {
// The readers and converters hold the window until they end; the pointer says so meanwhile.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

void LabelBuilderTab::import_document_file(const QString& path) {
  if (refuse_if_full(1, IMPORT_ERROR_TITLE)) return;
  ImportResult result;
  {
    const WaitCursor wait;
    result = import_document(path, session_.doc.settings, app_data_dir_, import_options_);
  }
  if (!result.ok()) {
    dialogs_.error(IMPORT_ERROR_TITLE, result.error);
    return;
  }
  if (refuse_if_full(result.elements.size(), IMPORT_ERROR_TITLE)) return;
  // One undo step removes the whole import; the texts lie above the picture.
  if (add_elements(session_, history_, result.elements).empty()) return;
  after_edit(DesignerRefresh::Pane::Primary);
}

}  // namespace tavorin
