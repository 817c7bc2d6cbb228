#pragma once
// The designer's small hover tooltip: black text on light yellow, opened 4 px below the widget's
// horizontal middle while the pointer is over it, closed on leave or any button press.
#include <QObject>
#include <QPointer>
#include <QString>

#include <QLabel>
class QWidget;

namespace tavorin {

class Tooltip : public QObject {
  Q_OBJECT
 public:
  // Owned by the widget; the widget's own event handling is left as it is.
  Tooltip(QWidget* widget, const QString& text);
  ~Tooltip() override { hide(); }
  QLabel* window() const { return tip_; }
  void show();
  void hide();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* widget_;
  QString text_;
  QPointer<QLabel> tip_;
};

}  // namespace tavorin
