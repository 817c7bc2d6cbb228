#pragma once
// The review dialog of bulk image import: one row per chosen file (include, thumbnail, name, printer,
// tags, brands), Select All / Select None, Cancel and "Import {n} Selected". Thumbnails arrive one per
// turn of the event loop after the dialog is up, so it is usable at once; while it exists the mouse
// wheel scrolls its list wherever the pointer is.
#include <QDialog>
#include <QTimer>
#include <functional>
#include <vector>

#include "printing/bulk_import.h"

class QLabel;
class QPushButton;
class QTableView;

namespace tavorin {

class BulkReviewModel;

class BulkImportDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int WIDTH = 960, HEIGHT = 620, MIN_WIDTH = 700, MIN_HEIGHT = 420;
  static constexpr int WHEEL_UNIT = 120;
  // Widths in characters, as the header gives them.
  static constexpr int INCLUDE_CHARS = 2, THUMB_CHARS = 5, PRINTER_CHARS = 24, TAGS_CHARS = 18, BRANDS_CHARS = 18;

  // store gets the rows as the user left them and answers whether they were stored; the dialog closes
  // only then.
  using Store = std::function<bool(const std::vector<BulkRow>&)>;
  BulkImportDialog(QWidget* parent, const std::vector<BulkProposal>& proposals, const QStringList& printers,
                   Store store);
  ~BulkImportDialog() override;

  BulkReviewModel* model() const { return model_; }
  QTableView* view() const { return view_; }
  QPushButton* import_button() const { return import_btn_; }
  QPushButton* select_all_button() const { return all_btn_; }
  QPushButton* select_none_button() const { return none_btn_; }
  QPushButton* cancel_button() const { return cancel_btn_; }

  void import_selected();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void load_next_thumbnail();
  void update_import_caption(int included);

  BulkReviewModel* model_;
  QTableView* view_;
  QLabel* intro_;
  QPushButton *all_btn_, *none_btn_, *cancel_btn_, *import_btn_;
  QTimer thumbnails_;
  Store store_;
  int wheel_rest_ = 0;  // wheel delta not yet worth a whole unit
};

}  // namespace tavorin
