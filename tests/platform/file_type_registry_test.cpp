// The freedesktop registration of a file type under a private XDG data folder, checked with the
// desktop's own programs: gio and xdg-mime name the type of a file, desktop-file-validate checks the
// entry, gio launch runs it, and the registered thumbnailer draws a thumbnail.
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/file_type_registry.h"

namespace tavorin {
namespace {

// A JPEG file with something behind its end, as a design file is.
QByteArray jpeg_with_tail() {
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(Qt::darkBlue);
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG");
  return b + QByteArray("\0TVLBL\0{}", 9);
}

void write_file(const QString& p, const QByteArray& b) {
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(b);
}

FileTypeRegistration label_type(const QString& program) {
  FileTypeRegistration r;
  r.mime_type = "application/x-tavorin-label";
  r.comment = "Tavorin Label";
  r.glob = "*.tvlbl";
  r.parent_type = "image/jpeg";
  r.icon_name = "tavorin";
  QImage icon(128, 128, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  QBuffer buf(&r.icon_png);
  buf.open(QIODevice::WriteOnly);
  icon.save(&buf, "PNG");
  r.app_id = "tavorin";
  r.app_name = "Tavorin";
  r.program = program;
  return r;
}

// Runs a desktop program with XDG_DATA_HOME pointed at `home`; standard output, trimmed.
QString run_with_home(const QString& home, const QString& program, const QStringList& args, int* code = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", home);
  env.remove("XDG_CURRENT_DESKTOP");  // xdg-mime's generic path: File::MimeInfo reads the database itself
  p.setProcessEnvironment(env);
  p.start(program, args);
  p.waitForFinished(60000);
  if (code) *code = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

bool have(const char* program) { return QFileInfo(QString("/usr/bin/") + program).isExecutable(); }

class FileTypeRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"gio", "xdg-mime", "update-mime-database", "update-desktop-database", "desktop-file-validate"})
      if (!have(p)) GTEST_SKIP() << p << " is missing (scripts/install-deps.sh installs it)";
  }
  QTemporaryDir tmp;
  QString home() const { return tmp.filePath("data"); }
  FreedesktopFileTypeRegistry registry() { return FreedesktopFileTypeRegistry({home(), {}, 20000}); }
};

TEST_F(FileTypeRegistryTest, TheDesktopKnowsTheTypeAndOpensItWithTheProgram) {
  // The program: a script in an awkward folder that writes down what it was started with. (No "%":
  // GLib looks the program up before it undoes the "%%" escape, so it would not find it.)
  const QString folder = tmp.filePath("Tavorin \"$HOME\" `x` \\ a&b;(1)");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString program = folder + "/tavorin";
  const QString seen = tmp.filePath("seen.txt");
  write_file(program, ("#!/bin/sh\nprintf '%s\\n%s\\n' \"$0\" \"$1\" > '" + seen + "'\n").toUtf8());
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  FreedesktopFileTypeRegistry reg = registry();
  reg.register_file_type(label_type(program));
  EXPECT_EQ(reg.last_outcome().stopped_at, QString());
  EXPECT_TRUE(reg.last_outcome().ran.contains("update-mime-database"));
  EXPECT_TRUE(reg.last_outcome().ran.contains("update-desktop-database"));

  const QString design = tmp.filePath("shelf label.tvlbl"), photo = tmp.filePath("photo.jpg");
  write_file(design, jpeg_with_tail());
  write_file(photo, jpeg_with_tail());
  EXPECT_EQ(run_with_home(home(), "/usr/bin/gio", {"info", "-a", "standard::content-type", design}).section("content-type: ", 1),
            "application/x-tavorin-label");
  EXPECT_EQ(run_with_home(home(), "/usr/bin/xdg-mime", {"query", "filetype", design}), "application/x-tavorin-label");
  EXPECT_EQ(run_with_home(home(), "/usr/bin/xdg-mime", {"query", "filetype", photo}), "image/jpeg");
  // A sub-class of image/jpeg, with our name and icon.
  const QString info = run_with_home(home(), "/usr/bin/gio", {"info", "-a", "standard::icon,standard::description", design});
  EXPECT_TRUE(info.contains("tavorin")) << info.toStdString();

  const QString entry = QDir(home()).filePath("applications/tavorin.desktop");
  int code = -1;
  const QString validate = run_with_home(home(), "/usr/bin/desktop-file-validate", {entry}, &code);
  EXPECT_EQ(code, 0) << validate.toStdString();
  EXPECT_EQ(validate, QString());
  EXPECT_TRUE(run_with_home(home(), "/usr/bin/gio", {"mime", "application/x-tavorin-label"}).contains("tavorin.desktop"));
  // Launched as a file manager would: the program's own path and the file come through whole.
  run_with_home(home(), "/usr/bin/gio", {"launch", entry, design}, &code);
  QElapsedTimer t;
  t.start();
  while (!QFile::exists(seen) && t.elapsed() < 10000) QThread::msleep(20);
  QThread::msleep(100);
  QFile s(seen);
  ASSERT_TRUE(s.open(QIODevice::ReadOnly)) << "the desktop entry did not start the program";
  EXPECT_EQ(QString::fromUtf8(s.readAll()), program + "\n" + design + "\n");
}

TEST_F(FileTypeRegistryTest, TheThumbnailerOfJpegPicturesDrawsDesignFiles) {
  const auto jpeg = FreedesktopFileTypeRegistry::find_thumbnailer({"/usr/local/share", "/usr/share"}, "image/jpeg");
  if (!jpeg) GTEST_SKIP() << "this machine has no thumbnailer for JPEG pictures";
  FreedesktopFileTypeRegistry reg = registry();
  reg.register_file_type(label_type({}));
  QFile f(QDir(home()).filePath("thumbnailers/application-x-tavorin-label.thumbnailer"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains("MimeType=application/x-tavorin-label;\n"));
  const QString exec = text.section("\nExec=", 1).section('\n', 0, 0);
  ASSERT_EQ(exec, jpeg->exec);
  // Run the entry's command as a thumbnail service would.
  const QString design = tmp.filePath("a.tvlbl"), out = tmp.filePath("thumb.png");
  write_file(design, jpeg_with_tail());
  QStringList args = exec.split(' ', Qt::SkipEmptyParts);
  const QString program = args.takeFirst();
  for (QString& a : args) a.replace("%s", "64").replace("%u", QUrl::fromLocalFile(design).toString()).replace("%i", design).replace("%o", out);
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  const QImage thumb(out);
  ASSERT_FALSE(thumb.isNull()) << p.readAllStandardError().toStdString();
  EXPECT_LE(std::max(thumb.width(), thumb.height()), 64);
}

TEST_F(FileTypeRegistryTest, ASecondStartRewritesNothingAndAChangeRewritesOnlyItsFile) {
  FreedesktopFileTypeRegistry reg = registry();
  reg.register_file_type(label_type("/opt/tavorin/bin/tavorin"));
  ASSERT_EQ(reg.last_outcome().stopped_at, QString());
  const QString xml = QDir(home()).filePath("mime/packages/application-x-tavorin-label.xml");
  const QDateTime written = QFileInfo(xml).lastModified();
  QThread::msleep(20);

  reg.register_file_type(label_type("/opt/tavorin/bin/tavorin"));
  EXPECT_EQ(reg.last_outcome().written, QStringList());
  EXPECT_EQ(reg.last_outcome().ran, QStringList());
  EXPECT_EQ(QFileInfo(xml).lastModified(), written);

  reg.register_file_type(label_type("/usr/local/bin/tavorin"));  // the program moved
  EXPECT_EQ(reg.last_outcome().written, QStringList{"applications/tavorin.desktop"});
  EXPECT_EQ(reg.last_outcome().ran, QStringList{"update-desktop-database"});

  // A lost MIME cache is made again, though the package file is unchanged.
  ASSERT_TRUE(QFile::remove(QDir(home()).filePath("mime/mime.cache")));
  reg.register_file_type(label_type("/usr/local/bin/tavorin"));
  EXPECT_EQ(reg.last_outcome().written, QStringList());
  EXPECT_EQ(reg.last_outcome().ran, QStringList{"update-mime-database"});
  EXPECT_TRUE(QFile::exists(QDir(home()).filePath("mime/mime.cache")));

  // A development run writes no desktop entry and leaves the installed one alone.
  reg.register_file_type(label_type({}));
  EXPECT_EQ(reg.last_outcome().written, QStringList());
  EXPECT_TRUE(QFile::exists(QDir(home()).filePath("applications/tavorin.desktop")));
}

TEST_F(FileTypeRegistryTest, FailuresEndTheRegistrationQuietly) {
  // The data folder is a file: nothing can be written, nothing is thrown.
  write_file(home(), "not a folder");
  FreedesktopFileTypeRegistry blocked = registry();
  blocked.register_file_type(label_type("/opt/tavorin/bin/tavorin"));
  EXPECT_EQ(blocked.last_outcome().stopped_at, "mime/packages/application-x-tavorin-label.xml");
  EXPECT_EQ(blocked.last_outcome().written, QStringList());

  // An update program that hangs is stopped at the time limit, and what came after it is skipped.
  const QString bin = tmp.filePath("bin");
  ASSERT_TRUE(QDir().mkpath(bin));
  write_file(bin + "/update-mime-database", "#!/bin/sh\nsleep 30\n");
  QFile::setPermissions(bin + "/update-mime-database", QFile::ReadOwner | QFile::ExeOwner);
  const QByteArray old_path = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8() + ":" + old_path);
  FreedesktopFileTypeRegistry slow({tmp.filePath("data2"), {}, 300});
  QElapsedTimer t;
  t.start();
  slow.register_file_type(label_type("/opt/tavorin/bin/tavorin"));
  qputenv("PATH", old_path);
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(slow.last_outcome().stopped_at, "update-mime-database");
  EXPECT_EQ(slow.last_outcome().ran, QStringList{"update-mime-database"});
}

TEST(FileTypeEntries, ExecArgumentsAreQuotedAsTheDesktopEntryRulesSay) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/tavorin", "\"/usr/bin/tavorin\""},
      {"/opt/My Apps/tavorin", "\"/opt/My Apps/tavorin\""},
      {"/x/100%/t", "\"/x/100%%/t\""},
      {"/x/\"q\"/t", "\"/x/\\\"q\\\"/t\""},
      {"/x/$HOME`id`/t", "\"/x/\\$HOME\\`id\\`/t\""},
      {"/x/a\\b", "\"/x/a\\\\b\""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(FreedesktopFileTypeRegistry::exec_argument(in), out) << in;
  // A path with a line break cannot be written into an entry; relative paths are no program.
  EXPECT_FALSE(FreedesktopFileTypeRegistry::desktop_entry(label_type("/opt/a\nb/tavorin")));
  EXPECT_FALSE(FreedesktopFileTypeRegistry::desktop_entry(label_type("tavorin")));
  // XML special characters in the type's name are escaped by the writer.
  FileTypeRegistration r = label_type({});
  r.comment = "Labels <&> \"quoted\"";
  const QByteArray xml = FreedesktopFileTypeRegistry::mime_package_xml(r);
  EXPECT_TRUE(xml.contains("<comment>Labels &lt;&amp;&gt; &quot;quoted&quot;</comment>")) << xml.toStdString();
}

}  // namespace
}  // namespace tavorin
