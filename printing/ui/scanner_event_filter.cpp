#include "printing/ui/scanner_event_filter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "printing/scanner_trigger.h"

namespace tavorin {

ScannerEventFilter::ScannerEventFilter(QWidget* window, ScannerTrigger* trigger, std::function<bool()> designer_showing,
                                       QObject* parent)
    : QObject(parent), window_(window), trigger_(trigger), designer_showing_(std::move(designer_showing)) {}

bool ScannerEventFilter::is_text_field(const QWidget* w) {
  if (!w) return false;
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
      qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)) {
    return true;
  }
  const auto* combo = qobject_cast<const QComboBox*>(w);
  return combo && combo->isEditable();
}

bool ScannerEventFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* target = qobject_cast<QWidget*>(watched);
  // A key press travels up the parent chain; act once, on the widget that has the focus.
  if (!target || target != QApplication::focusWidget()) {
    if (!(target == window_ && !QApplication::focusWidget())) return false;
  }
  if (target != window_ && !window_->isAncestorOf(target)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const bool in_field = is_text_field(target);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // Return anywhere in the window takes the scan; the field still gets its Return.
    trigger_->on_scan_complete();
    return false;
  }
  if (in_field || (designer_showing_ && designer_showing_())) return false;
  // The key goes on to its widget as well: the trees have type-ahead search turned off, and a focused
  // button still answers its blank.
  trigger_->on_key(key->text());
  return false;
}

}  // namespace tavorin
