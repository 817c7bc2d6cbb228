#pragma once
// The Properties pane's content, bound to the design session: the no-selection hint, the
// one-element view built from the element kinds table, and the several-selected view with its
// group actions. Every view is built anew; the old one is retired at once (its handlers stop) and
// deleted later, so a view may be rebuilt from one of its own buttons. Values are loaded before any
// signal is connected, and rows written from elsewhere are set with their signals blocked.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "designer/label_design.h"

class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;

namespace tavorin {

class DesignerEditor;
class TextVar;

class PropertiesPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PropertiesPanel(DesignerEditor& editor);

  void clear();
  void show_no_selection();
  void show_element(const ojson& elem);
  void show_several(const std::vector<const ojson*>& elems);
  // The rows on screen take the element's numbers; nothing is applied, but a rotation that differs
  // from the slider is applied through the rotation row, as if the slider had been moved there.
  void update_from_elem(const ojson& elem);
  // During a gesture: the rows follow without applying anything.
  void show_position(const ojson& elem);
  void show_rotation(const ojson& elem);
  // The barcode check line follows the element after each property write.
  void refresh_check_line();

  QWidget* view() const { return view_; }
  // The element of the one-element view on screen; empty in the other views.
  QString shown_element() const { return elem_id_; }
  // The one-element view's rows by property key (empty in the other views), and its content
  // variable (none in the other views and for elements without content).
  const std::map<QString, QPointer<QWidget>>& rows() const { return rows_; }
  QWidget* row(const QString& key) const;
  TextVar* content_var() const { return content_var_; }

  // The colour chooser: the chosen colour, or nothing when cancelled. Replaced in tests.
  std::function<std::optional<QColor>(const QString& title, const std::optional<QColor>& initial)> choose_color;

 private:
  friend struct ViewBuilder;
  DesignerEditor& editor_;
  std::map<QString, QPointer<QWidget>> rows_;
  QPointer<TextVar> content_var_;
  QVBoxLayout* layout_;
  QPointer<QWidget> view_;
  std::shared_ptr<bool> live_ = std::make_shared<bool>(false);
  QString elem_id_;
  std::function<void()> check_refresh_;
  QPointer<QLineEdit> rotation_entry_;

  QWidget* begin_view(const char* name);
  void end_view();
  void to_top();
};

}  // namespace tavorin
