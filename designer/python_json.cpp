/*
 * Turns a JSON value into text in one recursive walk that appends to a single string. The walk
 * lays out containers, separators and line breaks itself, strings go through the JSON library for
 * escaping, and floats are rebuilt from their shortest digits. The remaining kinds, such as
 * integers, booleans and null, use the library's own output.
 */
#include "designer/python_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavorin {

namespace {

// Python's repr of a float: the shortest text that reads back the same, plain between 1e-4 and 1e16.
std::string python_float(double v) {
  // NaN and the infinities leave here, since the parsing below relies on finding an exponent.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::string sign;
  if (sci[0] == '-') sign = "-", sci.erase(0, 1);
  const auto epos = sci.find('e');
  // 1234.5 arrives as 1.2345e+03 and ends up as digits 12345 with exponent 3; stoi accepts the
  // plus sign and the leading zero.
  const int exp10 = std::stoi(sci.substr(epos + 1));
  std::string digits = sci.substr(0, epos);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  constexpr int PLAIN_LOW = -4, PLAIN_HIGH = 16;
  if (exp10 < PLAIN_LOW || exp10 >= PLAIN_HIGH) {
    std::string m = digits.substr(0, 1);
    if (digits.size() > 1) m += "." + digits.substr(1);
    const int a = std::abs(exp10);
    return sign + m + "e" + (exp10 < 0 ? "-" : "+") + (a < 10 ? "0" : "") + std::to_string(a);
  }
  // 0.00123 has digits 123 and exponent -3, so two zeros go between the point and the digits.
  if (exp10 < 0) return sign + "0." + std::string(std::size_t(-exp10 - 1), '0') + digits;
  const std::size_t int_len = std::size_t(exp10) + 1;
  // 1200.0 has digits 12 and int_len 4: two zeros pad it, and the .0 keeps it a float when read
  // back.
  if (digits.size() <= int_len) return sign + digits + std::string(int_len - digits.size(), '0') + ".0";
  return sign + digits.substr(0, int_len) + "." + digits.substr(int_len);
}

// Invalid UTF-8 becomes the replacement character; the library's default handler would throw.
std::string json_string(const std::string& s, bool ensure_ascii) {
  return nlohmann::json(s).dump(-1, ' ', ensure_ascii, nlohmann::json::error_handler_t::replace);
}

void new_line(std::string& out, int indent, int level) {
  out += '\n';
  out.append(std::size_t(indent) * std::size_t(level), ' ');
}

void write_json(const ojson& j, std::string& out, int indent, int level, bool ascii) {
  // An indent of 0 still breaks lines, only without leading blanks.
  const bool lines = indent >= 0;
  const char* sep = lines ? "," : ", ";
  switch (j.type()) {
    case ojson::value_t::object: {
      if (j.empty()) {
        out += "{}";
        break;
      }
      out += '{';
      bool first = true;
      for (const auto& [k, v] : j.items()) {
        if (!first) out += sep;
        first = false;
        if (lines) new_line(out, indent, level + 1);
        out += json_string(k, ascii);
        out += ": ";
        write_json(v, out, indent, level + 1, ascii);
      }
      if (lines) new_line(out, indent, level);
      out += '}';
      break;
    }
    case ojson::value_t::array: {
      if (j.empty()) {
        out += "[]";
        break;
      }
      out += '[';
      for (std::size_t i = 0; i < j.size(); ++i) {
        if (i) out += sep;
        if (lines) new_line(out, indent, level + 1);
        write_json(j[i], out, indent, level + 1, ascii);
      }
      if (lines) new_line(out, indent, level);
      out += ']';
      break;
    }
    case ojson::value_t::string:
      out += json_string(j.get_ref<const std::string&>(), ascii);
      break;
    case ojson::value_t::number_float:
      out += python_float(j.get<double>());
      break;
    default:
      out += j.dump();
  }
}

}  // namespace

std::string python_json_dump(const ojson& j, int indent, bool ensure_ascii) {
  std::string out;
  write_json(j, out, indent, 0, ensure_ascii);
  return out;
}

}  // namespace tavorin
