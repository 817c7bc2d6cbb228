/*
 * Fills the main window's menu bar with four cascades and draws the emoji icons their items carry.
 * build_menu runs one builder per cascade; the builders make plain, check and radio items, and the
 * last two are bound both ways to observable variables, so a click sets the variable and a change
 * made elsewhere moves the tick. Commands go either to the application object or, by member
 * pointer, to the MenuCommands object given to build_menu. Handlers keep references and raw
 * pointers to these objects and variables, which must therefore outlive the menus. Drawn icons
 * stay in static caches shared by the menus.
 */
#include "core/ui/menus.h"

#include <QAction>
#include <QActionGroup>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <map>

#include "core/observable_vars.h"
#include "core/theme_manager.h"
#include "core/ui/sticker_app.h"

namespace tavorin {

namespace {
constexpr int ICON_OVERSAMPLE = 3;
// Space between icon and caption. label() puts it on and menu_item_text() takes it off, so both
// have to go on using this one constant.
const QString LABEL_GAP = QStringLiteral("  ");

struct IconFont {
  QString family;
  // Chooses the pen in draw_icon: a plain glyph takes the pen's colour and is drawn white, while a
  // colour emoji brings its own colours.
  bool colour;
};

// The colour emoji font first, then the interface fonts for a plain glyph; only those installed.
const std::vector<IconFont>& icon_fonts() {
  // The installed families are queried once, on the first icon drawn, so the application object
  // must exist by then and a font installed later is not noticed.
  static const std::vector<IconFont> fonts = [] {
    const QStringList installed = QFontDatabase::families();
    std::vector<IconFont> found;
    // The order is the order of preference: draw_icon stops at the first font here that covers the
    // emoji.
    for (const IconFont& f : {IconFont{QStringLiteral("Noto Color Emoji"), true},
                              IconFont{QStringLiteral("Noto Sans"), false},
                              IconFont{QStringLiteral("DejaVu Sans"), false}}) {
      if (installed.contains(f.family)) found.push_back(f);
    }
    return found;
  }();
  return fonts;
}

// Joiners and presentation selectors need no glyph of their own.
bool covers(const QFont& font, const QString& emoji) {
  const QFontMetricsF fm(font);
  // toUcs4 joins surrogate pairs, so an emoji beyond U+FFFF is looked up as one code point. For
  // U+1F5BC followed by U+FE0F, just U+1F5BC has to be in the font.
  for (char32_t cp : emoji.toUcs4()) {
    if (cp == 0xFE0F || cp == 0xFE0E || cp == 0x200D) continue;
    if (!fm.inFontUcs4(cp)) return false;
  }
  // An empty string passes the loop with nothing checked; it counts as not covered, so nothing is
  // drawn for it.
  return !emoji.isEmpty();
}

// Draws on a canvas three times the wanted size and scales it down smoothly, which softens the
// edges. If no listed font covers the emoji, the result is a fully transparent pixmap of the right
// size, so the captions still line up.
QPixmap draw_icon(const QString& emoji, int size) {
  const int big = ICON_OVERSAMPLE * size;
  QImage image(big, big, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (const IconFont& f : icon_fonts()) {
    QFont font(f.family);
    // One unit less than the canvas leaves a small margin: for size 16 the canvas is 48 pixels and
    // the font 45.
    font.setPixelSize(ICON_OVERSAMPLE * (size - 1));
    font.setStyleStrategy(QFont::NoFontMerging);  // an uncovered emoji stays blank, not a fallback box
    if (!covers(font, emoji)) continue;
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(f.colour ? Qt::black : Qt::white);
    // The rectangle is that of the ink, measured from the text's baseline origin. Subtracting its
    // centre from the canvas centre gives the origin that centres the ink: with a 48-pixel canvas
    // and an ink centre of (22, -16), the text is drawn from (2, 40).
    const QRectF glyphs = QFontMetricsF(font).tightBoundingRect(emoji);
    p.drawText(QPointF(big / 2.0 - glyphs.center().x(), big / 2.0 - glyphs.center().y()), emoji);
    // Leaving the loop body also destroys the painter, so it has finished with the image before
    // the scaling below reads it.
    break;
  }
  return QPixmap::fromImage(image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Keyed by emoji and size, so one emoji at two sizes takes two entries. Nothing here removes an
// entry; the cache grows with the number of different icons asked for.
std::map<std::pair<QString, int>, QPixmap>& icon_cache() {
  static std::map<std::pair<QString, int>, QPixmap> cache;  // MENU_ICON_CACHE
  return cache;
}

// Qt reads a single ampersand in an action's text as a mnemonic marker, so it is doubled to be
// shown: "Security & PIN Settings..." is stored as "  Security && PIN Settings...".
QString label(const QString& text) { return LABEL_GAP + QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// The common start of plain, check and radio items. The action belongs to the menu and is deleted
// with it.
QAction* item(QMenu* menu, const QString& emoji, const QString& text) {
  QAction* a = menu->addAction(QIcon(_get_menu_icon(emoji)), label(text));
  // Set on the action itself, this overrides an application-wide setting that hides icons in
  // menus.
  a->setIconVisibleInMenu(true);
  return a;
}

// The ticked look of a check or radio item's icon: the emoji with a small tick badge in its corner,
// so the state reads at a glance beside the style's own frame.
QIcon check_icon(const QString& emoji) {
  static std::map<QString, QIcon> ticked_icons;  // drawn once per emoji, like the plain icons
  if (auto it = ticked_icons.find(emoji); it != ticked_icons.end()) return it->second;
  const QPixmap plain = _get_menu_icon(emoji);
  // Pixmaps share their data until one is painted on, so drawing the badge below leaves the plain
  // icon and its cached copy untouched.
  QPixmap ticked = plain;
  QPainter p(&ticked);
  p.setRenderHint(QPainter::Antialiasing);
  // The badge is 56% of the icon's width and sits in the bottom right corner: on a 16-pixel icon
  // it is about 9 pixels across and starts about 7 pixels from the left and top.
  const qreal d = plain.width() * 0.56;
  const QRectF badge(plain.width() - d, plain.height() - d, d, d);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(TM().safe()));
  p.drawEllipse(badge);
  p.setPen(QPen(Qt::white, plain.width() / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Three points as fractions of the badge: the left end, the low corner and the high right end.
  // They scale with the badge, so another icon size needs no new numbers.
  const QPointF tick[] = {badge.topLeft() + QPointF(d * 0.25, d * 0.52), badge.topLeft() + QPointF(d * 0.43, d * 0.70),
                          badge.topLeft() + QPointF(d * 0.76, d * 0.32)};
  p.drawPolyline(tick, 3);
  // The painter has to let go of the pixmap before it is handed to the icon.
  p.end();
  QIcon icon(plain);
  // The ticked picture is given for the On state, both at rest and while highlighted. The Off
  // state keeps the plain one set in the constructor, so checking the action is enough to swap
  // them.
  icon.addPixmap(ticked, QIcon::Normal, QIcon::On);
  icon.addPixmap(ticked, QIcon::Active, QIcon::On);
  return ticked_icons.emplace(emoji, icon).first->second;
}

// Finds or makes the exclusive group for one variable in one menu. The variable's address is part
// of the group's name, so radio items on the same variable share a group, while a second variable
// in the same menu would get its own. The search stops at direct children, so a group inside a
// submenu is not picked up. The menu owns the group.
QActionGroup* radio_group(QMenu* menu, TextVar* variable) {
  const QString name = QStringLiteral("tv_radio_%1").arg(quintptr(variable));
  auto* g = menu->findChild<QActionGroup*>(name, Qt::FindDirectChildrenOnly);
  if (!g) {
    g = new QActionGroup(menu);
    g->setObjectName(name);
    g->setExclusive(true);
  }
  return g;
}
}  // namespace

// Draws an icon on the first request and returns the stored one afterwards. A blank result is
// stored as well, so an emoji without a font is not tried again.
QPixmap _get_menu_icon(const QString& emoji, int size) {
  auto& cache = icon_cache();
  const auto key = std::make_pair(emoji, size);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  return cache.emplace(key, draw_icon(emoji, size)).first->second;
}

// Counts emoji and size pairs drawn so far. The ticked icons of check_icon live in a map of their
// own and are not counted.
int menu_icon_cache_size() { return int(icon_cache().size()); }

QAction* menu_item(QMenu* menu, const QString& emoji, const QString& text, std::function<void()> command) {
  QAction* a = item(menu, emoji, text);
  // An empty command is left unconnected, since calling an empty std::function throws; the item
  // then does nothing when clicked.
  if (command) QObject::connect(a, &QAction::triggered, menu, [command = std::move(command)] { command(); });
  return a;
}

// Uses the submenu's own action as the entry, so the text set here becomes the submenu's title.
// addAction does not take ownership: the caller must give the submenu a parent, as the builders
// below do.
QAction* submenu_item(QMenu* menu, const QString& emoji, const QString& text, QMenu* submenu) {
  QAction* a = submenu->menuAction();
  a->setIcon(QIcon(_get_menu_icon(emoji)));
  a->setText(label(text));
  a->setIconVisibleInMenu(true);
  menu->addAction(a);
  return a;
}

// Binds a checkable item to a switch in both directions. triggered comes from a user's click and
// not from setChecked, so the tick that follows a variable's change does not run the command
// again.
QAction* check_item(QMenu* menu, const QString& emoji, const QString& text, SwitchVar* variable,
                    std::function<void()> command) {
  QAction* a = item(menu, emoji, text);
  a->setIcon(check_icon(emoji));
  a->setCheckable(true);
  a->setChecked(variable->get());
  QObject::connect(a, &QAction::triggered, menu, [variable, command = std::move(command)](bool checked) {
    // The variable is set before the command runs, so the command already reads the new state.
    variable->set(checked);
    if (command) command();
  });
  // Follows changes made outside the menu. The action is the context object, so the connection
  // ends with it.
  QObject::connect(variable, &SwitchVar::changed, a, [a](bool on) { a->setChecked(on); });
  return a;
}

// One choice of a text variable: the item is ticked while the variable equals its value. If the
// variable holds a value that no item of the group has, none starts out ticked.
QAction* radio_item(QMenu* menu, const QString& emoji, const QString& text, TextVar* variable, const QString& value,
                    std::function<void()> command) {
  QAction* a = item(menu, emoji, text);
  a->setIcon(check_icon(emoji));
  a->setCheckable(true);
  a->setChecked(variable->get() == value);
  radio_group(menu, variable)->addAction(a);
  // The click has already ticked this item. The variable is set next, then the command runs, and
  // the tick is compared with the variable last, because the command may set it back, as the
  // colour theme items do.
  QObject::connect(a, &QAction::triggered, menu, [a, variable, value, command = std::move(command)] {
    variable->set(value);
    if (command) command();
    a->setChecked(variable->get() == value);  // the command may have kept another value
  });
  // Each item compares the new value with its own: when the sort order goes from "alpha" to
  // "usage", the "usage" item gets the tick and the "alpha" item loses it.
  QObject::connect(variable, &TextVar::changed, a, [a, value](const QString& v) { a->setChecked(v == value); });
  return a;
}

// Undoes label(): removes one leading gap and turns doubled ampersands back into single ones, so "
// Security && PIN Settings..." gives "Security & PIN Settings...". A text without the gap keeps
// its start.
QString menu_item_text(const QAction* action) {
  QString t = action->text();
  if (t.startsWith(LABEL_GAP)) t.remove(0, LABEL_GAP.size());
  return t.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void UnservedMenuCommands::not_available(const QString& feature) {
  QMessageBox box(QMessageBox::Information, NOT_AVAILABLE_TITLE,
                  QStringLiteral("%1 is not available yet in this version of Tavorin.").arg(feature), QMessageBox::Ok,
                  app_.root());
  // Keeps Qt from guessing that the text is rich text and interpreting markup in it.
  box.setTextFormat(Qt::PlainText);
  app_.exec_modal(box);
}

// The names passed here repeat the menu captions without their trailing dots. They are separate
// strings, so a caption renamed in a builder below has to be renamed here too.
void UnservedMenuCommands::export_stickers() { not_available(QStringLiteral("Export Selected Stickers")); }
void UnservedMenuCommands::export_all_stickers() { not_available(QStringLiteral("Export All Stickers")); }
void UnservedMenuCommands::import_stickers() { not_available(QStringLiteral("Import Stickers")); }
void UnservedMenuCommands::export_kits() { not_available(QStringLiteral("Export Selected Kits")); }
void UnservedMenuCommands::export_all_kits() { not_available(QStringLiteral("Export All Kits")); }
void UnservedMenuCommands::import_kits() { not_available(QStringLiteral("Import Kits")); }
void UnservedMenuCommands::bulk_import_images() { not_available(QStringLiteral("Bulk Import Images")); }
void UnservedMenuCommands::pdf_image_capture() { not_available(QStringLiteral("PDF / Image Capture")); }
void UnservedMenuCommands::open_preset_settings() { not_available(QStringLiteral("Configure Quantity Presets")); }
void UnservedMenuCommands::open_preview_size_settings() { not_available(QStringLiteral("Configure Preview Sizes")); }
void UnservedMenuCommands::open_import_dpi_settings() { not_available(QStringLiteral("Image Import Resolution (DPI)")); }
void UnservedMenuCommands::open_db_settings() { not_available(QStringLiteral("Database Location (New / Local)")); }
void UnservedMenuCommands::open_join_db_dialog() { not_available(QStringLiteral("Join Network Database (Share Existing)")); }
void UnservedMenuCommands::open_font_preset_settings() { not_available(QStringLiteral("Label Builder Font Presets")); }
void UnservedMenuCommands::check_for_updates() { not_available(QStringLiteral("Check for Updates")); }
void UnservedMenuCommands::show_about() { not_available(QStringLiteral("About Tavorin")); }
void UnservedMenuCommands::open_color_theme_editor() { not_available(QStringLiteral("Edit User-Defined Theme")); }

namespace {
using Command = void (MenuCommands::*)();

// A command served by another area.
void later(QMenu* menu, MenuCommands& commands, const QString& emoji, const QString& text, Command command) {
  // The member pointer is called at click time on the object given to build_menu, which is held by
  // reference and must still exist then.
  menu_item(menu, emoji, text, [&commands, command] { (commands.*command)(); });
}

// A behaviour switch whose item only changes it; the preference stores itself.
void saved_switch(QMenu* menu, const QString& emoji, const QString& text, SwitchVar* variable) {
  check_item(menu, emoji, text, variable);
}

// Some builders leave parameters unnamed because the four cascades share one signature, which lets
// build_menu call them from a table.
void build_file_menu(QMenu* m, StickerApp& app, MenuCommands&, Preferences&) {
  menu_item(m, QStringLiteral("\U0001F504"), QStringLiteral("Refresh All"), [&app] {
    // Another PC may hold the file or the share may have dropped: the user is told, the lists keep what
    // they show.
    try {
      app.refresh_all();
    } catch (const std::exception& e) {
      // Handles exceptions derived from std::exception; any other type leaves this handler.
      QMessageBox box(QMessageBox::Warning, QStringLiteral("Database Error"),
                      QStringLiteral("Could not read the lists from the database:\n%1").arg(QString::fromUtf8(e.what())),
                      QMessageBox::Ok, app.root());
      box.setTextFormat(Qt::PlainText);
      app.exec_modal(box);
    }
  });
  m->addSeparator();
  menu_item(m, QStringLiteral("\u274C"), QStringLiteral("Exit"), [&app] { app.exit_program(); });
}

void build_database_menu(QMenu* m, StickerApp&, MenuCommands& commands, Preferences&) {
  const QString package = QStringLiteral("\U0001F4E6"), folder = QStringLiteral("\U0001F4C2");
  later(m, commands, package, QStringLiteral("Export Selected Stickers..."), &MenuCommands::export_stickers);
  later(m, commands, package, QStringLiteral("Export All Stickers..."), &MenuCommands::export_all_stickers);
  m->addSeparator();
  later(m, commands, folder, QStringLiteral("Import Stickers..."), &MenuCommands::import_stickers);
  m->addSeparator();
  later(m, commands, package, QStringLiteral("Export Selected Kits..."), &MenuCommands::export_kits);
  later(m, commands, package, QStringLiteral("Export All Kits..."), &MenuCommands::export_all_kits);
  m->addSeparator();
  later(m, commands, folder, QStringLiteral("Import Kits..."), &MenuCommands::import_kits);
  m->addSeparator();
  later(m, commands, QStringLiteral("\U0001F5BC\uFE0F"), QStringLiteral("Bulk Import Images..."),
        &MenuCommands::bulk_import_images);
  later(m, commands, QStringLiteral("\U0001F4F8"), QStringLiteral("PDF / Image Capture..."),
        &MenuCommands::pdf_image_capture);
}

// Fills a submenu, not a cascade, so it is called by build_settings_menu and takes just what it
// needs.
void build_tab_switch_menu(QMenu* m, Preferences& prefs) {
  saved_switch(m, QStringLiteral("\U0001F5BC\uFE0F"), QStringLiteral("Sticker Manager: clear form on tab switch"),
               prefs.sticker_clear_on_enter);
  saved_switch(m, QStringLiteral("\U0001F4E6"), QStringLiteral("Kit Manager: clear form on tab switch"),
               prefs.kit_clear_on_enter);
  m->addSeparator();
  saved_switch(m, QStringLiteral("\U0001F332"), QStringLiteral("Collapse tree folders on search clear / tab switch"),
               prefs.tree_collapse_on_clear);
}

void build_tag_sort_menu(QMenu* m, StickerApp& app, Preferences& prefs) {
  // The first string is the value held by the preference, so changing one leaves a stored choice
  // that matches no item. The second packs icon and caption around a "|", which a caption
  // therefore must not contain: the split would cut it off there.
  const std::pair<const char*, QString> orders[] = {
      {"alpha", QStringLiteral("\U0001F524|Alphabetical (A \u2192 Z)")},
      {"alpha_rev", QStringLiteral("\U0001F524|Alphabetical (Z \u2192 A)")},
      {"creation", QStringLiteral("\U0001F4C5|Creation Order")},
      {"usage", QStringLiteral("\U0001F4CA|Most Used First")},
      {"length", QStringLiteral("\U0001F4CF|Shortest Name First")},
  };
  for (const auto& [value, icon_text] : orders) {
    const QStringList parts = icon_text.split(QLatin1Char('|'));
    // radio_item sets the sort preference before it calls the handler, so the handler needs no
    // argument.
    radio_item(m, parts[0], parts[1], prefs.tag_sort, QString::fromLatin1(value), [&app] { app._on_tag_sort_change(); });
  }
}

void build_colour_theme_menu(QMenu* m, StickerApp& app, MenuCommands& commands, Preferences& prefs) {
  for (const NamedPalette& p : named_palettes()) {
    const QString key = QString::fromLatin1(p.key);
    // Sets the user's own palette apart from the ones listed before it.
    if (key == USER_DEFINED_THEME) m->addSeparator();
    // key is copied because the loop variable is gone by the time of a click, while app and prefs
    // are references. Choosing the user-defined entry with no such palette moves the variable to
    // that key and then back to the theme in force; the second change ticks the old entry again
    // and radio_item's last step unticks this one.
    radio_item(m, QString::fromUtf8(p.icon), QString::fromUtf8(p.caption), prefs.color_theme, key, [&app, &prefs, key] {
      app._on_color_theme_change(key);
      // Without a user palette the editor opened instead; the tick stays on the palette in force.
      if (key == USER_DEFINED_THEME && !TM().has_theme(USER_DEFINED_THEME))
        prefs.color_theme->set(TM().current_theme_name());
    });
  }
  later(m, commands, QStringLiteral("\u270F\uFE0F"), QStringLiteral("Edit User-Defined Theme..."),
        &MenuCommands::open_color_theme_editor);
}

void build_settings_menu(QMenu* m, StickerApp& app, MenuCommands& commands, Preferences& prefs) {
  const QString picture = QStringLiteral("\U0001F5BC\uFE0F"), printer = QStringLiteral("\U0001F5A8\uFE0F");
  const QString disk = QStringLiteral("\U0001F4BE");
  // check_item is used directly where a switch also has to act at once, as here and for auto-save
  // and auto-refresh; saved_switch serves those that are merely stored.
  check_item(m, QStringLiteral("\U0001F512"), QStringLiteral("Global Lock Override (auto-print everything)"),
        prefs.global_lock, [&app] { app.on_global_lock_toggle(); });
  saved_switch(m, picture, QStringLiteral("Show Image Previews"), prefs.global_show_preview);
  saved_switch(m, QStringLiteral("\u2795"), QStringLiteral("Show Bonus Button"), prefs.show_bonus_btn);
  m->addSeparator();
  // The parent makes the settings menu the owner, which submenu_item relies on. The other two
  // submenus below are made the same way.
  auto* tab_switch = new QMenu(m);
  build_tab_switch_menu(tab_switch, prefs);
  submenu_item(m, QStringLiteral("\U0001F500"), QStringLiteral("Tab Switch Behavior"), tab_switch);
  m->addSeparator();
  menu_item(m, printer, QStringLiteral("Refresh Printer List"), [&app] { app.refresh_printers(); });
  m->addSeparator();
  saved_switch(m, QStringLiteral("\U0001F5D1\uFE0F"), QStringLiteral("Confirm before deleting"),
               prefs.popup_confirm_delete);
  saved_switch(m, printer, QStringLiteral("Print result notifications"), prefs.popup_print_result);
  saved_switch(m, QStringLiteral("\U0001F4E1"), QStringLiteral("Scanner mismatch alerts"), prefs.popup_scanner_alert);
  saved_switch(m, disk, QStringLiteral("Label Builder: show 'Saved' confirmation"), prefs.show_save_confirm);
  m->addSeparator();
  saved_switch(m, printer, QStringLiteral("Kit Manager: silent print (no driver pop-ups)"), prefs.kit_silent_print);
  m->addSeparator();
  check_item(m, disk, QStringLiteral("Auto-Save changes (no Save button needed)"), prefs.autosave,
        [&app] { app._on_autosave_toggle(); });
  m->addSeparator();
  auto* tag_sort = new QMenu(m);
  build_tag_sort_menu(tag_sort, app, prefs);
  submenu_item(m, QStringLiteral("\U0001F3F7\uFE0F"), QStringLiteral("Tag Sort Order"), tag_sort);
  m->addSeparator();
  later(m, commands, QStringLiteral("\U0001F522"), QStringLiteral("Configure Quantity Presets..."),
        &MenuCommands::open_preset_settings);
  later(m, commands, picture, QStringLiteral("Configure Preview Sizes..."), &MenuCommands::open_preview_size_settings);
  later(m, commands, QStringLiteral("\U0001F50D"), QStringLiteral("Image Import Resolution (DPI)..."),
        &MenuCommands::open_import_dpi_settings);
  m->addSeparator();
  check_item(m, QStringLiteral("\U0001F504"), QStringLiteral("Auto-refresh from network database (every 30s)"),
        prefs.auto_refresh, [&app] { app._on_auto_refresh_toggle(); });
  m->addSeparator();
  saved_switch(m, QStringLiteral("\U0001F4C2"), QStringLiteral("Allow duplicate stickers/kits on import"),
               prefs.import_allow_duplicates);
  m->addSeparator();
  later(m, commands, QStringLiteral("\U0001F5C4\uFE0F"), QStringLiteral("Database Location (New / Local)..."),
        &MenuCommands::open_db_settings);
  later(m, commands, QStringLiteral("\U0001F310"), QStringLiteral("Join Network Database (Share Existing)..."),
        &MenuCommands::open_join_db_dialog);
  m->addSeparator();
  menu_item(m, QStringLiteral("\U0001F510"), QStringLiteral("Security & PIN Settings..."),
      [&app] { app.open_security_settings(); });
  m->addSeparator();
  // The palettes get a menu of their own; the commands are passed on because it ends with the
  // theme editor's entry.
  auto* colours = new QMenu(m);
  build_colour_theme_menu(colours, app, commands, prefs);
  submenu_item(m, QStringLiteral("\U0001F3A8"), QStringLiteral("Color Theme"), colours);
  m->addSeparator();
  later(m, commands, QStringLiteral("\U0001F524"), QStringLiteral("Label Builder Font Presets\u2026"),
        &MenuCommands::open_font_preset_settings);
  m->addSeparator();
  later(m, commands, QStringLiteral("\U0001F504"), QStringLiteral("Check for Updates\u2026"),
        &MenuCommands::check_for_updates);
}

void build_help_menu(QMenu* m, StickerApp& app, MenuCommands& commands, Preferences&) {
  later(m, commands, QStringLiteral("\u2139\uFE0F"), QStringLiteral("About Tavorin"), &MenuCommands::show_about);
  menu_item(m, QStringLiteral("\u2753"), QStringLiteral("How to use scanner"), [&app] { app.show_scanner_help(); });
}
}  // namespace

// Adds the cascades to the bar in table order, left to right. It does not look for existing ones,
// so a second call would add a second set. The preferences must be ready before it runs, since
// check and radio items read their variables while being built.
void build_menu(StickerApp& app, MenuCommands& commands) {
  QMenuBar* bar = app.root()->menuBar();
  const std::pair<const char*, void (*)(QMenu*, StickerApp&, MenuCommands&, Preferences&)> cascades[] = {
      {"File", build_file_menu},
      {"Database Tools", build_database_menu},
      {"Settings", build_settings_menu},
      {"Help", build_help_menu},
  };
  for (const auto& [title, build] : cascades) {
    QMenu* m = bar->addMenu(QString::fromLatin1(title));
    // Gives the menu a name it can be found by, made from the title as it stands, spaces included:
    // "tv_menu_Database Tools".
    m->setObjectName(QStringLiteral("tv_menu_") + QString::fromLatin1(title));
    build(m, app, commands, app.preferences());
  }
}

}  // namespace tavorin
