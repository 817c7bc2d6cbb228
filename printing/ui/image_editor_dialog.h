#pragma once
// The "🎨 Image Editor" dialog: the sticker's image placed on its label page and captioned, on a copy
// of the form's edits. The canvas shows the page composited at the printer's resolution; the image
// is dragged, scaled from its corners, turned and snapped; Apply hands the record back to the form.
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "printing/image_edits.h"
#include "printing/image_editor_geometry.h"
#include "printing/image_editor_picture.h"
#include "printing/ui/sticker_form.h"
#include "printing/ui/tool_dialogs.h"

class QComboBox;
class QPushButton;
class QSlider;

namespace tavorin {

class PrinterPort;

// The canvas: paints the picture the dialog hands it and turns the left button into press, drag and
// release on the edits.
class ImageEditorCanvas : public QWidget {
  Q_OBJECT
 public:
  struct Handlers {
    std::function<Qt::CursorShape(QPointF)> press;  // the cursor the pointer takes
    std::function<void(QPointF)> drag;
    std::function<void()> release;
  };
  ImageEditorCanvas(QWidget* parent, Handlers handlers);
  void set_picture(QImage picture);
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  Handlers handlers_;
  QImage picture_;
  bool dragging_ = false;
};

// A slider's value label: shows the whole value with its unit; a double-click lays an entry over it,
// and Return or leaving the entry applies the typed whole number, held to the slider's range.
class SliderValueLabel : public QLabel {
  Q_OBJECT
 public:
  SliderValueLabel(QWidget* parent, QSlider* slider, QString unit, std::function<void(int)> apply);
  void show_value();
  QLineEdit* entry() const { return entry_; }
  void begin_edit();

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  void finish_edit();
  QSlider* slider_;
  QString unit_;
  std::function<void(int)> apply_;
  QPointer<QLineEdit> entry_;
};

struct ImageEditorSetup {
  QString image_path;
  QSize page;  // printer dots, already swapped for landscape
  ImageEdits edits;
  int import_dpi = 300;
  std::function<void(const ImageEdits&)> on_apply;
  std::function<void()> on_reset;
  ToolDialogs dialogs = ToolDialogs::standard();
};

class ImageEditorDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int SLIDER_PX = 200;
  static constexpr int SIZE_SLIDER_PX = 140;
  static constexpr int TEXT_ENTRY_CHARS = 22;
  static constexpr int VALUE_LABEL_CHARS = 6;
  static constexpr int SCALE_PERCENT_MIN = 5, SCALE_PERCENT_MAX = 500;
  static constexpr int ROTATION_MAX = 359;
  static constexpr int TEXT_SIZE_MIN = 2, TEXT_SIZE_MAX = 30;

  ImageEditorDialog(QWidget* parent, ImageEditorSetup setup);

  const ImageEdits& edits() const { return edits_; }
  const EditorCanvas& page_canvas() const { return picture_.canvas(); }
  EditorShapes shapes() const { return picture_.shapes(edits_); }
  bool image_loaded() const { return picture_.image_size().has_value(); }

  ImageEditorCanvas* canvas() const { return canvas_; }
  QSlider* scale_slider() const { return scale_slider_; }
  QSlider* rotation_slider() const { return rotation_slider_; }
  QSlider* size_slider() const { return size_slider_; }
  SliderValueLabel* scale_label() const { return scale_label_; }
  SliderValueLabel* rotation_label() const { return rotation_label_; }
  SliderValueLabel* size_label() const { return size_label_; }
  QLineEdit* text_entry() const { return text_entry_; }
  QComboBox* font_box() const { return font_box_; }
  QLabel* colour_swatch() const { return colour_swatch_; }
  QPushButton* colour_button() const { return colour_button_; }
  QPushButton* apply_button() const { return apply_button_; }
  QPushButton* reset_button() const { return reset_button_; }
  QPushButton* cancel_button() const { return cancel_button_; }
  // A snap button by its key ("align_h", "align_v", "text_align_h", "text_align_v") and value.
  QPushButton* snap_button(const QString& key, const QString& value) const;

  void apply();
  void reset();
  // Draws the canvas again: exactly as it prints, or quickly while something is being dragged.
  void redraw(bool quick = false);

 private:
  QWidget* build_controls();
  QWidget* snap_row(QWidget* parent, const QString& caption, const QString& key, const QStringList& values,
                    const QStringList& glyphs);
  void snap(const QString& key, const QString& value);
  void restyle_snap_row(const QString& key);
  void choose_colour();
  void show_colour();
  void sync_scale_controls();
  Qt::CursorShape press(QPointF p);
  void drag(QPointF p);
  void release();

  ImageEditorSetup setup_;
  ImageEdits edits_;
  EditorPicture picture_;
  EditorDrag drag_;
  ImageEditorCanvas* canvas_ = nullptr;
  QSlider* scale_slider_ = nullptr;
  QSlider* rotation_slider_ = nullptr;
  QSlider* size_slider_ = nullptr;
  SliderValueLabel* scale_label_ = nullptr;
  SliderValueLabel* rotation_label_ = nullptr;
  SliderValueLabel* size_label_ = nullptr;
  QLineEdit* text_entry_ = nullptr;
  QComboBox* font_box_ = nullptr;
  QLabel* colour_swatch_ = nullptr;
  QPushButton* colour_button_ = nullptr;
  QPushButton* apply_button_ = nullptr;
  QPushButton* reset_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  std::map<QString, std::map<QString, QPushButton*>> snap_buttons_;
};

// `open_image_editor`: "No Image" without an image in the form; otherwise the editor on a copy of the
// form's edits and the printer's page, shown modal, returning at once. Apply writes the form's edits,
// redraws its preview and schedules the sticker autosave; Reset puts the defaults into the form at
// once, redraws its preview and opens a new editor on them. Returns the open editor, if any.
struct ImageEditorContext {
  QWidget* parent = nullptr;
  PrinterPort* port = nullptr;  // the program's printers when null
  std::function<int()> import_dpi;
  ToolDialogs dialogs = ToolDialogs::standard();
};
ImageEditorDialog* open_image_editor(StickerForm& form, const ImageEditorContext& context);

}  // namespace tavorin
