#pragma once
// Screen readers and UI automation say a control's accessible name; a label shown beside a control
// gives it none unless it is the control's buddy. These name a control by the text a user sees next
// to it.
#include <QLabel>
#include <QString>
#include <QWidget>

namespace tavorin {

// The shown text without its mnemonic marks, the blanks around it and a trailing colon.
inline QString control_name_text(QString shown) {
  shown.remove(QLatin1Char('&'));
  shown = shown.trimmed();
  if (shown.endsWith(QLatin1Char(':'))) shown.chop(1);
  return shown.trimmed();
}

inline void name_control(QWidget* control, const QString& shown) {
  if (control) control->setAccessibleName(control_name_text(shown));
}

// The label becomes the control's buddy, and the control is named by the label's text.
inline void name_by_label(QLabel* label, QWidget* control) {
  if (!label || !control) return;
  label->setBuddy(control);
  name_control(control, label->text());
}

}  // namespace tavorin
