#pragma once
// Writes small Photoshop files the way Photoshop lays them out: a composite (raw or PackBits, RGB,
// grey or CMYK, 8 or 16 bits), pixel layers, a group with its closing marker, and text layers whose
// type tool block holds a descriptor with the text and engine data (style runs, a font set).
// Used by the import tests and the import benchmark.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstring>
#include <vector>

namespace tavorin::test {

struct PsdTextLayer {
  int top = 0, left = 0, bottom = 40, right = 200;
  QString text = QStringLiteral("Text");  // the descriptor's "Txt "; empty leaves only the engine's text
  QString engine_text;                    // the engine's editor text; empty: the same as text
  QString font_entry = QStringLiteral("/Font 1");  // the style sheet's Font line as the engine has it
  QStringList font_set = {QStringLiteral("AdobeInvisFont"), QStringLiteral("Roboto-Bold")};
  QString size_entry = QStringLiteral("/FontSize 24.0");
  QString fill_values = QStringLiteral("1.0 1.0 1.0 0.0");  // A R G B from 0 to 1
  double scale = 1.0;                                    // the type tool transform's scale
  bool broken = false;                                   // a type tool block that ends too early
  QByteArray raw_engine;                                 // when set, the engine data as it stands
};

struct PsdSpec {
  int mode = 3;  // 1 grey, 3 RGB, 4 CMYK, 9 Lab (the RGB values stored as they are)
  int depth = 8;
  bool rle = true;
  int version = 1;
  QImage composite;  // RGB colours; CMYK and grey are derived from them
  std::vector<PsdTextLayer> texts;
  bool pixel_layer_and_group = false;
};

class PsdWriter {
 public:
  static QByteArray write(const PsdSpec& s) {
    PsdWriter w(s);
    return w.build();
  }

  // Engine data text for a layer, as Photoshop writes it (tabs, line breaks, UTF-16 strings).
  static QByteArray engine_data(const PsdTextLayer& t) {
    if (!t.raw_engine.isEmpty()) return t.raw_engine;
    QByteArray e = "\n\n<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text ";
    e += ps_string((t.engine_text.isEmpty() ? t.text : t.engine_text) + QLatin1Char('\r'));
    e += "\n\t\t>>\n\t\t/ParagraphRun\n\t\t<<\n\t\t\t/RunArray [ << /ParagraphSheet << /DefaultStyleSheet 0 >> >> ]\n"
         "\t\t\t/RunLengthArray [ 5 ]\n\t\t>>\n\t\t/StyleRun\n\t\t<<\n\t\t\t/DefaultRunData << /StyleSheet << "
         "/StyleSheetData << >> >> >>\n\t\t\t/RunArray [\n\t\t\t<<\n\t\t\t\t/StyleSheet\n\t\t\t\t<<\n"
         "\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n\t\t\t\t\t\t";
    e += t.font_entry.toLatin1() + "\n\t\t\t\t\t\t" + t.size_entry.toLatin1() + "\n\t\t\t\t\t\t/FauxBold false\n";
    e += "\t\t\t\t\t\t/Leading 28.8\n\t\t\t\t\t\t/FillColor\n\t\t\t\t\t\t<<\n\t\t\t\t\t\t\t/Type 1\n"
         "\t\t\t\t\t\t\t/Values [ " + t.fill_values.toLatin1() + " ]\n\t\t\t\t\t\t>>\n";
    e += "\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>\n\t\t\t]\n\t\t\t/RunLengthArray [ 5 ]\n\t\t\t/IsJoinable 1\n"
         "\t\t>>\n\t\t/GridInfo << /GridIsOn false /GridSize 18.0 /GridColor << /Type 1 /Values [ 0.0 0.0 0.0 1.0 ] >> >>\n"
         "\t>>\n\t/ResourceDict\n\t<<\n\t\t/FontSet [\n";
    for (const QString& f : t.font_set)
      e += "\t\t<<\n\t\t\t/Name " + ps_string(f) + "\n\t\t\t/Script 0\n\t\t\t/FontType 1\n\t\t\t/Synthetic 0\n\t\t>>\n";
    e += "\t\t]\n\t\t/SuperscriptSize .583\n\t>>\n>>";
    return e;
  }

 private:
  explicit PsdWriter(const PsdSpec& s) : s_(s) {}

  static QByteArray ps_string(const QString& s) {
    QByteArray raw("\xFE\xFF", 2);
    for (QChar c : s) raw.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    QByteArray out = "(";
    for (char b : raw) {
      if (b == '(' || b == ')' || b == '\\') out += '\\';
      out += b;
    }
    return out + ")";
  }

  void u8(QByteArray& b, int v) { b.append(char(v)); }
  void u16(QByteArray& b, int v) { b.append(char(v >> 8)).append(char(v)); }
  void u32(QByteArray& b, quint32 v) {
    for (int i = 3; i >= 0; --i) b.append(char(v >> (8 * i)));
  }
  void u64(QByteArray& b, quint64 v) {
    for (int i = 7; i >= 0; --i) b.append(char(v >> (8 * i)));
  }
  void len(QByteArray& b, quint64 v) { s_.version == 2 ? u64(b, v) : u32(b, quint32(v)); }
  void f64(QByteArray& b, double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    u64(b, bits);
  }
  void unicode(QByteArray& b, const QString& s) {
    u32(b, quint32(s.size() + 1));
    for (QChar c : s) u16(b, c.unicode());
    u16(b, 0);
  }
  void key(QByteArray& b, const QByteArray& k) {
    u32(b, k.size() == 4 ? 0 : quint32(k.size()));
    b += k;
  }

  QByteArray type_tool(const PsdTextLayer& t) {
    QByteArray b;
    u16(b, 1);
    for (double v : {t.scale, 0.0, 0.0, t.scale, double(t.left), double(t.top)}) f64(b, v);
    u16(b, 50);
    u32(b, 16);
    unicode(b, QString());
    key(b, "TxLr");
    u32(b, 5);
    key(b, "Txt ");
    b += "TEXT";
    unicode(b, t.text);
    key(b, "textGridding");
    b += "enum";
    key(b, "textGridding");
    key(b, "None");
    key(b, "Ornt");
    b += "enum";
    key(b, "Ornt");
    key(b, "Hrzn");
    key(b, "bounds");
    b += "Objc";
    unicode(b, QString());
    key(b, "bounds");
    u32(b, 2);
    key(b, "Left");
    b += "UntF#Pnt";
    f64(b, 0);
    key(b, "Top ");
    b += "UntF#Pnt";
    f64(b, -20);
    const QByteArray engine = engine_data(t);
    key(b, "EngineData");
    b += "tdta";
    u32(b, quint32(engine.size()));
    b += engine;
    u16(b, 1);  // the warp
    u32(b, 16);
    unicode(b, QString());
    key(b, "warp");
    u32(b, 0);
    for (int i = 0; i < 4; ++i) u32(b, 0);
    if (t.broken) b.truncate(b.size() / 2);
    return b;
  }

  void block(QByteArray& b, const QByteArray& k, QByteArray data) {
    while (data.size() % 2) data.append('\0');
    b += "8BIM" + k;
    u32(b, quint32(data.size()));
    b += data;
  }

  struct Record {
    int top, left, bottom, right;
    QByteArray name;
    QByteArray blocks;
  };

  void record(QByteArray& b, QByteArray& channels, const Record& r) {
    u32(b, quint32(r.top)), u32(b, quint32(r.left)), u32(b, quint32(r.bottom)), u32(b, quint32(r.right));
    const quint64 pixels = quint64(std::max(0, r.bottom - r.top)) * quint64(std::max(0, r.right - r.left));
    u16(b, 4);
    for (int id : {-1, 0, 1, 2}) {
      u16(b, id & 0xffff);
      len(b, 2 + pixels);
      u16(channels, 0);
      channels += QByteArray(qsizetype(pixels), char(id == -1 ? 0xff : 0x40));
    }
    b += "8BIMnorm";
    u8(b, 255), u8(b, 0), u8(b, 8), u8(b, 0);
    QByteArray extra;
    u32(extra, 0);
    u32(extra, 0);
    QByteArray name = r.name;
    name.prepend(char(name.size()));
    while (name.size() % 4) name.append('\0');
    extra += name + r.blocks;
    u32(b, quint32(extra.size()));
    b += extra;
  }

  // A group's records: the hidden closing marker (type 3) below its layers, the group itself (type 1) above.
  QByteArray section(quint32 type) {
    QByteArray data, b;
    u32(data, type);
    block(b, "lsct", data);
    return b;
  }

  QByteArray layers() {
    std::vector<Record> recs;
    if (s_.pixel_layer_and_group) {
      recs.push_back({0, 0, 0, 0, "</Layer group>", section(3)});
      recs.push_back({2, 2, 6, 6, "Pixels", {}});
    }
    for (const PsdTextLayer& t : s_.texts) {
      QByteArray blocks;
      block(blocks, "TySh", type_tool(t));
      recs.push_back({t.top, t.left, t.bottom, t.right, t.text.toLatin1().left(20), blocks});
    }
    if (s_.pixel_layer_and_group) recs.push_back({0, 0, 0, 0, "Group", section(1)});
    QByteArray info, channels;
    u16(info, recs.size());
    for (const Record& r : recs) record(info, channels, r);
    info += channels;
    while (info.size() % 4) info.append('\0');
    QByteArray section;
    len(section, quint64(info.size()));
    section += info;
    u32(section, 0);  // global layer mask
    return section;
  }

  // The colour channels of the composite, planar, as Photoshop stores them.
  std::vector<std::vector<quint16>> planes() {
    const QImage& img = s_.composite;
    const int n = s_.mode == 1 ? 1 : s_.mode == 4 ? 4 : 3;
    std::vector<std::vector<quint16>> p(size_t(n), std::vector<quint16>(size_t(img.width()) * img.height()));
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y);
        const size_t i = size_t(y) * img.width() + x;
        const int r = qRed(c), g = qGreen(c), bl = qBlue(c);
        if (s_.mode == 1) {
          p[0][i] = quint16(qGray(c));
        } else if (s_.mode == 4) {
          // No black ink: the stored (inverted) inks are the colour itself.
          p[0][i] = quint16(r), p[1][i] = quint16(g), p[2][i] = quint16(bl), p[3][i] = 255;
        } else {
          p[0][i] = quint16(r), p[1][i] = quint16(g), p[2][i] = quint16(bl);
        }
      }
    return p;
  }

  static QByteArray pack_bits(const QByteArray& row) {
    QByteArray out;
    int i = 0;
    const int n = int(row.size());
    while (i < n) {
      int run = 1;
      while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
      if (run >= 2) {
        out.append(char(1 - run)).append(row[i]);
        i += run;
        continue;
      }
      int lit = 1;
      while (i + lit < n && lit < 128 && !(i + lit + 1 < n && row[i + lit] == row[i + lit + 1])) ++lit;
      out.append(char(lit - 1)).append(row.mid(i, lit));
      i += lit;
    }
    return out;
  }

  QByteArray image_data() {
    const auto p = planes();
    const int w = s_.composite.width(), h = s_.composite.height();
    std::vector<QByteArray> rows;
    for (const auto& plane : p)
      for (int y = 0; y < h; ++y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) {
          const quint16 v = plane[size_t(y) * w + x];
          if (s_.depth == 16)
            u16(row, v * 257);
          else
            u8(row, v);
        }
        rows.push_back(s_.rle ? pack_bits(row) : row);
      }
    QByteArray b;
    u16(b, s_.rle ? 1 : 0);
    if (s_.rle)
      for (const QByteArray& r : rows) s_.version == 2 ? u32(b, quint32(r.size())) : u16(b, int(r.size()));
    for (const QByteArray& r : rows) b += r;
    return b;
  }

  QByteArray build() {
    QByteArray b = "8BPS";
    u16(b, s_.version);
    b += QByteArray(6, '\0');
    u16(b, s_.mode == 1 ? 1 : s_.mode == 4 ? 4 : 3);
    u32(b, quint32(s_.composite.height()));
    u32(b, quint32(s_.composite.width()));
    u16(b, s_.depth);
    u16(b, s_.mode);
    u32(b, 0);  // colour mode data
    QByteArray res = "8BIM";
    u16(res, 1005);
    u16(res, 0);
    u32(res, 16);
    res += QByteArray(16, '\0');
    u32(b, quint32(res.size()));
    b += res;
    const QByteArray lm = layers();
    len(b, quint64(lm.size()));
    b += lm;
    b += image_data();
    return b;
  }

  PsdSpec s_;
};

}  // namespace tavorin::test
