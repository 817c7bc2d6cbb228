#pragma once
// "PDF / Image Capture": one page of a document or a picture shown at a chosen resolution and zoom; a
// rectangle dragged over it is cut out of the full-resolution page and saved as a new sticker whose
// PNG lies in the shared images folder beside the database.
#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/pin_check.h"
#include "platform/printer_port.h"
#include "printing/ui/tool_dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tavorin {

// The page on screen: only the part in view is resampled, so a page at 300 dpi zoomed to 1000 %
// never becomes a bitmap of gigabytes.
class CaptureCanvas : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit CaptureCanvas(QWidget* parent);
  // Shows `image` (owned by the caller) at `scale`; the view goes back to the top-left corner.
  void show_image(const QImage* image, double scale);
  QSize display_size() const { return display_; }
  // The rubber band in canvas coordinates (scroll offset included); empty hides it.
  void set_band(const QRectF& band);
  QRectF band() const { return band_; }
  QPoint scroll_offset() const;
  // The part of the page last resampled for the view (canvas coordinates), for tests.
  QRect resampled_region() const { return cache_region_; }

 signals:
  void pressed(QPointF canvas_point);
  void dragged(QPointF canvas_point);
  void released(QPointF canvas_point);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void scrollContentsBy(int, int) override { viewport()->update(); }

 private:
  void update_scrollbars();
  QPointF canvas_point(QPointF viewport_point) const;

  const QImage* image_ = nullptr;
  double scale_ = 1.0;
  QSize display_;
  QRectF band_;
  bool pressed_ = false;
  QImage cache_;
  QRect cache_region_;
  double cache_scale_ = 0;
  int wheel_rest_x_ = 0, wheel_rest_y_ = 0;
};

class CaptureDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int START_DELAY_MS = 100;

  struct Setup {
    QString path;
    int import_dpi = 300;
    ToolDialogs dialogs = ToolDialogs::standard();
  };
  CaptureDialog(QWidget* parent, Setup setup);

  bool document_mode() const { return document_mode_; }
  const QImage& image() const { return image_; }
  int page() const { return page_; }
  int page_count() const { return page_count_; }
  double scale() const { return scale_; }
  const std::optional<QRect>& selection() const { return selection_; }
  // The cut-out once Capture was pressed.
  const std::optional<QImage>& cut() const { return cut_; }

  CaptureCanvas* canvas() const { return canvas_; }
  QSpinBox* page_box() const { return page_box_; }
  QLabel* page_count_label() const { return count_label_; }
  QSpinBox* dpi_box() const { return dpi_box_; }
  QPushButton* rerender_button() const { return rerender_; }
  QLabel* zoom_label() const { return zoom_label_; }
  QLabel* status() const { return status_; }
  QPushButton* capture_button() const { return capture_; }
  QPushButton* zoom_in_button() const { return zoom_in_; }
  QPushButton* zoom_out_button() const { return zoom_out_; }
  QPushButton* fit_button() const { return fit_; }
  QPushButton* cancel_button() const { return cancel_; }

  // What the first timer runs: the page count, then page 1 with fit.
  void start();
  void render(std::optional<int> page, std::optional<int> dpi, bool fit);
  void redisplay(bool fit);
  void zoom(double factor);
  void go_to_page();
  void capture();

 signals:
  void rendered();

 private:
  void on_press(QPointF p);
  void on_drag(QPointF p);
  void on_release(QPointF p);
  void drop_selection();

  Setup setup_;
  bool document_mode_ = false;
  QImage image_;
  int page_ = 1;
  int page_count_ = 1;
  double scale_ = 1.0;
  std::optional<QPointF> start_;
  std::optional<QRect> selection_;
  std::optional<QImage> cut_;

  CaptureCanvas* canvas_ = nullptr;
  QSpinBox* page_box_ = nullptr;
  QLabel* count_label_ = nullptr;
  QSpinBox* dpi_box_ = nullptr;
  QPushButton* rerender_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* capture_ = nullptr;
  QPushButton* zoom_in_ = nullptr;
  QPushButton* zoom_out_ = nullptr;
  QPushButton* fit_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// What "Save as Sticker" hands over.
struct CapturedSticker {
  QImage cut;
  QString name;  // trimmed
  QString printer;
  QString tags, brands;  // trimmed
};

class CaptureSaveDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int WIDTH = 480, HEIGHT = 500;
  static constexpr int LABEL_CHARS = 9;

  // save: stores the sticker; false keeps the dialog open.
  CaptureSaveDialog(QWidget* parent, const QImage& cut, const QString& source, const QStringList& printers,
                    std::function<bool(const CapturedSticker&)> save);

  QLabel* thumbnail() const { return thumbnail_; }
  QLabel* size_label() const { return size_label_; }
  QLineEdit* name_entry() const { return name_; }
  QComboBox* printer_box() const { return printer_; }
  QLineEdit* tags_entry() const { return tags_; }
  QLineEdit* brands_entry() const { return brands_; }
  QPushButton* save_button() const { return save_button_; }
  QPushButton* cancel_button() const { return cancel_; }
  void save();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QImage cut_;
  std::function<bool(const CapturedSticker&)> save_;
  QLabel* thumbnail_ = nullptr;
  QLabel* size_label_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* printer_ = nullptr;
  QLineEdit* tags_ = nullptr;
  QLineEdit* brands_ = nullptr;
  QPushButton* save_button_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The capture road from the menu to the new sticker row.
struct CaptureContext {
  QWidget* parent = nullptr;  // the main window
  ToolDialogs dialogs = ToolDialogs::standard();
  std::function<std::optional<QString>()> last_browse_dir;
  std::function<void(const QString& folder)> set_last_browse_dir;
  std::function<int()> import_dpi;
  PrinterPort* port = nullptr;  // the printers a new sticker may name; none: no printer
  std::function<QString()> shared_images_dir;  // "images" beside the database
  PinCheck* pin = nullptr;  // asked before a sticker is written; none: nothing is asked
  // Inserts the sticker row (quantity 1, edits "{}", every other column at its default); throws DbError.
  std::function<void(const CapturedSticker& sticker, const QString& image_path)> insert_sticker;
  std::function<void()> library_changed;  // the sticker list and the kit sticker cache read again
  std::function<int(QDialog&)> exec_modal;
  std::function<qint64()> unix_seconds;  // the clock of clashing file names
};

QStringList capture_file_filters();

class PdfCapture {
 public:
  explicit PdfCapture(CaptureContext context) : ctx_(std::move(context)) {}

  void pdf_image_capture();
  void _run_pdf_capture_dialog(const QString& path);
  void _show_capture_save_dialog(const QImage& cut, const QString& source);

 private:
  bool save(const CapturedSticker& sticker, QWidget* dialog);
  int run(QDialog& dialog);

  CaptureContext ctx_;
};

}  // namespace tavorin
