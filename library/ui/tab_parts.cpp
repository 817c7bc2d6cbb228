#include "library/ui/tab_parts.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/theme_manager.h"
#include "core/ui/fonts.h"
#include "core/ui/widget_kit.h"

namespace tavorin {

int chars_px(const QFont& f, int n) { return QFontMetrics(f).averageCharWidth() * n + 12; }

QString colour(const QString& c) { return c.startsWith('#') || c == QLatin1String("white") ? c : TM().get(c); }

QWidget* label_with_help(const ThemedFn& themed, QWidget* parent, const QString& text, const QString& help, bool bold,
                         int size) {
  auto* w = new QWidget(parent);
  w->setProperty("tv_help_row", true);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 2, 6, 2);
  h->setSpacing(4);
  auto* l = new QLabel(text, w);
  l->setTextFormat(Qt::PlainText);
  l->setFont(ui_font(size, bold));
  themed(l, [] { return QStringLiteral("QLabel{color:%1;background:transparent;}").arg(TM().fg()); });
  h->addWidget(l);
  h->addWidget(_help_icon(w, help));
  h->addStretch(1);
  return w;
}

QGroupBox* labelled_frame(const ThemedFn& themed, QWidget* parent, const QString& title) {
  auto* g = new QGroupBox(title, parent);
  g->setFont(ui_font(11, true));
  themed(g, [] {
    return QStringLiteral("QGroupBox{background:%1;border:1px solid %2;margin-top:14px;padding:10px;}"
                          "QGroupBox::title{subcontrol-origin:margin;left:8px;color:%3;}")
        .arg(TM().bg_panel(), TM().border(), TM().fg());
  });
  return g;
}

QPushButton* flat_button(const ThemedFn& themed, QWidget* parent, const QString& text, const QString& bg,
                         const QString& fg, int size, bool bold) {
  auto* b = new QPushButton(text, parent);
  b->setFlat(true);
  b->setFont(ui_font(size, bold));
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedWidth(QFontMetrics(b->font()).averageCharWidth() * 2 + 18);
  themed(b, [bg, fg] {
    return QStringLiteral("QPushButton{background:%1;color:%2;border:none;padding:2px;}").arg(colour(bg), colour(fg));
  });
  return b;
}

QString search_entry_sheet() {
  return QStringLiteral("QLineEdit{background:white;color:#1A1A1A;border:1px solid %1;padding:2px;}"
                        "QLineEdit:focus{border:1px solid %2;}")
      .arg(TM().border(), TM().accent());
}

QHBoxLayout* tree_folder_bar(QWidget* parent, const QString& list, const std::function<void()>& new_folder,
                             const std::function<void()>& expand_all, const std::function<void()>& collapse_all) {
  auto* bar = new QHBoxLayout;
  bar->setSpacing(4);
  auto* add = _rnd_btn(parent, QStringLiteral("📁  New Folder"), new_folder, TM().slate(), TM().fg_inv(), 9, true, 10, 4);
  _attach_tooltip(add, QStringLiteral("Create a new folder in the %1 list").arg(list));
  auto* expand =
      _rnd_btn(parent, QStringLiteral("⊞ Expand All"), expand_all, TM().slate_dark(), TM().fg_inv(), 9, true, 10, 4);
  _attach_tooltip(expand, QStringLiteral("Expand all folders in the list"));
  auto* collapse =
      _rnd_btn(parent, QStringLiteral("⊟ Collapse All"), collapse_all, TM().slate_dark(), TM().fg_inv(), 9, true, 10, 4);
  _attach_tooltip(collapse, QStringLiteral("Collapse all folders in the list"));
  for (QWidget* w : {static_cast<QWidget*>(add), static_cast<QWidget*>(expand), static_cast<QWidget*>(collapse)})
    bar->addWidget(w);
  bar->addStretch(1);
  return bar;
}

}  // namespace tavorin
