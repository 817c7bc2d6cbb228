/*
 * Runs each test against a real tab in a shown frame, with its message boxes and colour chooser
 * replaced by lambdas that record the call and return at once. A test normally calls load, then
 * select, then finds widgets with row or button and edits them with type_into or choose. Those
 * four actions end in settle, so replaced widgets are gone before the next check. A pointer from
 * row is therefore good only until the pane is rebuilt.
 */
#pragma once
// A built Label Builder tab for the tests of its properties pane, size bar and inline editor: boxes
// and colour choosers recorded, designs loaded from element lists, rows found by name.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme_manager.h"
#include "designer/label_prefs.h"
#include "designer/ui/label_builder_tab.h"
#include "designer/ui/properties_panel.h"
#include "support/test_env.h"

namespace tavorin::test {

class PanelFixture : public ::testing::Test {
 protected:
  TestEnv env{false};
  QWidget frame;
  std::unique_ptr<LabelBuilderTab> tab;
  struct Box {
    QString title, text;
  };
  std::vector<Box> boxes;
  std::vector<QString> colour_titles;
  // What the colour chooser answers next; empty stands for a cancelled chooser.
  std::optional<QColor> colour_answer;

  void SetUp() override {
    set_designer_bridge(nullptr);
    frame.resize(1400, 900);
    tab = std::make_unique<LabelBuilderTab>(&frame, nullptr, nullptr, TM(), env.dir());
    tab->dialogs().info = tab->dialogs().warning = tab->dialogs().error = [this](const QString& t, const QString& x) {
      boxes.push_back({t, x});
    };
    tab->properties_panel()->choose_color = [this](const QString& title, const std::optional<QColor>&) {
      colour_titles.push_back(title);
      return colour_answer;
    };
    frame.show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The tab goes while the bridge is still null, and before the frame that was passed to it as
    // parent.
    tab.reset();
    set_designer_bridge(core_designer_bridge());
  }

  void load(std::initializer_list<ojson> elements, int w = 812, int h = 1218, int dpi = 203) {
    ojson d = {{"label_settings", {{"width_dots", w}, {"height_dots", h}, {"dpi", dpi}}}, {"elements", ojson::array()}};
    for (const ojson& e : elements) d["elements"].push_back(e);
    ASSERT_TRUE(tab->load_design_json(QString::fromStdString(d.dump())));
    settle();
  }
  void settle() {
    // Plain processEvents can leave deleteLater objects waiting, so their deletion is forced
    // first; otherwise findChild could still return a row of the old view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // Selects one element as a click on the canvas would.
  void select(const QString& id) {
    tab->session().select_only(id);
    tab->_update_selection_panel();
    settle();
  }
  // The id must exist, since the lookup result is dereferenced unchecked.
  ojson& el(const QString& id) { return *tab->session()._get_elem(id); }
  QWidget* view() { return tab->properties_panel()->view(); }
  template <class T = QWidget>
  T* row(const QString& name) {
    return view() ? view()->findChild<T*>(name) : nullptr;
  }
  // Works because these buttons carry their caption as object name.
  QPushButton* button(const QString& caption) { return row<QPushButton>(caption); }
  // The texts of the view's labels, top to bottom.
  QStringList labels() {
    QList<QLabel*> ls = view()->findChildren<QLabel*>();
    std::stable_sort(ls.begin(), ls.end(), [](QLabel* a, QLabel* b) {
      return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    QStringList out;
    for (QLabel* l : ls)
      if (!l->text().isEmpty()) out << l->text();
    return out;
  }
  void type_into(QLineEdit* e, const QString& text, bool commit = true) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    if (commit) QTest::keyClick(e, Qt::Key_Return);
    settle();
  }
  void choose(QComboBox* cb, const QString& item) {
    const int i = cb->findText(item);
    ASSERT_GE(i, 0) << item.toStdString();
    cb->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
    // emitted by hand, even when the item was already current.
    emit cb->activated(i);
    settle();
  }
};

inline ojson elem(const char* id, const char* type, ojson extra = ojson::object()) {
  ojson e = make_element(type, LabelSettings{}, "Open Sans");
  e["id"] = id;
  e["x"] = 100;
  e["y"] = 100;
  // Copied last, so extra can replace the defaults and also the id and position set above.
  for (auto it = extra.begin(); it != extra.end(); ++it) e[it.key()] = it.value();
  return e;
}

}  // namespace tavorin::test
