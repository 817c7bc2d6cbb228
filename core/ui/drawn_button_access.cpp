/*
 * Answers Qt's requests for accessibility interfaces. The installed factory gives a DrawnButton
 * widget a button interface, gives a tab bar marked by make_tabs_report_selection a list
 * interface, and declines other objects. The list interface makes its tab children on demand and
 * registers them with Qt, because a tab has no object Qt could look it up by. A press from a tool
 * ends in accessible_press or in the bar's setCurrentIndex.
 */
#include "core/ui/drawn_button_access.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTabBar>
#include <vector>
#include <QWidget>

namespace tavorin {

namespace {

class DrawnButtonInterface : public QAccessibleWidget {
 public:
  // Both pointers are the same object seen through two bases, so button_ lives as long as the
  // widget.
  DrawnButtonInterface(QWidget* w, DrawnButton* button) : QAccessibleWidget(w, QAccessible::Button), button_(button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return button_->accessible_text();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }
  void doAction(const QString& name) override {
    // A real click does not press a disabled widget, so the action is refused there too.
    if (name != QAccessibleActionInterface::pressAction() || !widget()->isEnabled()) return;
    button_->accessible_press();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  DrawnButton* button_;
};

const char* const SELECTION_TABS = "tv_tabs_report_selection";

// One tab of the bar; it has no widget of its own.
class TabInterface : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TabInterface(QTabBar* bar, int index) : bar_(bar), index_(index) {}
  // False once the bar is gone or has too few tabs: with 3 tabs left, index 3 is invalid, while
  // index 2 describes whatever tab now sits third.
  bool isValid() const override { return bar_ && index_ < bar_->count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return bar_->tabText(index_);
    if (t == QAccessible::Description) return bar_->tabToolTip(index_);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = bar_->tabRect(index_);
    return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.selected = bar_->currentIndex() == index_;
    s.invisible = !bar_->isVisible();
    s.disabled = !bar_->isTabEnabled(index_);
    return s;
  }
  // Qt finds the action interface only through this cast; without it the press action would not be
  // seen.
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) bar_->setCurrentIndex(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<QTabBar> bar_;
  int index_;
};

class TabBarInterface : public QAccessibleWidget {
 public:
  explicit TabBarInterface(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
  ~TabBarInterface() override {
    // Registered interfaces belong to Qt's registry, so they are removed by id and not with
    // delete.
    for (QAccessibleInterface* t : tabs_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(t));
  }
  QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }
  int childCount() const override { return bar()->count(); }
  QAccessibleInterface* child(int i) const override {
    if (i < 0 || i >= bar()->count()) return nullptr;
    // Fills up to i so that position and index stay equal: asking for tab 2 first creates 0, 1 and
    // 2. Entries are kept when tabs go and serve again if the count grows.
    while (int(tabs_.size()) <= i) {
      auto* t = new TabInterface(bar(), int(tabs_.size()));
      QAccessible::registerAccessibleInterface(t);
      tabs_.push_back(t);
    }
    return tabs_[std::size_t(i)];
  }
  int indexOfChild(const QAccessibleInterface* c) const override {
    for (std::size_t i = 0; i < tabs_.size(); ++i)
      if (tabs_[i] == c) return int(i);
    return -1;
  }

 private:
  mutable std::vector<QAccessibleInterface*> tabs_;
};

QAccessibleInterface* drawn_button_factory(const QString&, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  if (!w) return nullptr;
  // A QTabBar without the property falls through, which leaves it to Qt's own interface.
  if (auto* bar = qobject_cast<QTabBar*>(w); bar && bar->property(SELECTION_TABS).toBool()) return new TabBarInterface(bar);
  // DrawnButton is no QObject, so qobject_cast cannot reach it from the widget.
  auto* button = dynamic_cast<DrawnButton*>(w);
  return button ? new DrawnButtonInterface(w, button) : nullptr;
}

}  // namespace

void make_tabs_report_selection(QTabBar* bar) {
  install_drawn_button_access();
  // The factory reads this when the bar's interface is made, so set it before a tool first asks
  // for one.
  bar->setProperty(SELECTION_TABS, true);
}

void install_drawn_button_access() {
  // A static's initialiser runs once, so repeated calls install nothing more.
  static const bool installed = [] {
    QAccessible::installFactory(drawn_button_factory);
    return true;
  }();
  (void)installed;
}

}  // namespace tavorin
