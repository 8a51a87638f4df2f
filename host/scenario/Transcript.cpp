// The transcript's lines, and the forms they show texts, bytes and parameter words in.
#include <algorithm>
#include <cctype>
#include <cstdio>

#if !defined(_WIN32)
#include <iconv.h>
#endif

#include "Transcript.h"

namespace gearloom {
namespace standin {

void Transcript::Show(size_t i) {
  const Entry& e = m_entries[i];
  m_lines[i] = e.count > 1 ? e.text + " (" + std::to_string(e.count) + " times)" : e.text;
}

// The lines before `end` that are final: none from the first open one on.
void Transcript::EchoUpTo(size_t end) {
  if (!m_open.empty()) end = std::min(end, m_open.front());
  for (; m_echoed < end; ++m_echoed)
    if (echo) echo(m_lines[m_echoed]);
}

void Transcript::Add(const std::string& line) {
  const bool lastOpen = !m_open.empty() && m_open.back() + 1 == m_entries.size();
  if (!m_entries.empty() && !lastOpen && m_entries.back().text == line) {
    ++m_entries.back().count;
    Show(m_entries.size() - 1);
    return;
  }
  m_entries.push_back({line, 1});
  m_lines.push_back(line);
  EchoUpTo(m_lines.size() - 1);
}

size_t Transcript::Open(const std::string& line) {
  m_entries.push_back({line, 1});
  m_lines.push_back(line);
  m_open.push_back(m_entries.size() - 1);
  // The line before stays held too: a call that ends as it did folds into it.
  EchoUpTo(m_lines.size() >= 2 ? m_lines.size() - 2 : 0);
  return m_open.back();
}

void Transcript::Close(const std::string& end) {
  if (m_open.empty()) return;
  const size_t i = m_open.back();
  m_open.pop_back();
  m_entries[i].text += end;
  Show(i);
  // A call that did nothing else folds into the same call just before it.
  if (i + 1 == m_entries.size() && i > 0 && m_entries[i - 1].text == m_entries[i].text &&
      (m_open.empty() || m_open.back() != i - 1)) {
    m_entries.pop_back();
    m_lines.pop_back();
    ++m_entries.back().count;
    Show(i - 1);
  }
  EchoUpTo(m_lines.size() - 1);
}

void Transcript::CloseAbove(size_t keep, const std::string& end) {
  while (m_open.size() > keep) Close(end);
}

void Transcript::Release() {
  CloseAbove(0, "");  // no call ends them any more
  EchoUpTo(m_lines.size());
}

std::string HexBytes(const uint8_t* bytes, size_t size) {
  size_t used = size;
  while (used > 0 && bytes[used - 1] == 0) --used;
  std::string out;
  char hex[4];
  for (size_t i = 0; i < used; ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : " %02x", bytes[i]);
    out += hex;
  }
  if (used < size)
    out += std::string(used ? " " : "") + "(+" + std::to_string(size - used) + " zero)";
  return out;
}

namespace {

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The modules' fixed texts are GBK: shown in UTF-8 where the system converts them, else with
// the bytes above 0x7F escaped.
std::string ToUtf8(const std::string& text) {
  if (IsUtf8(text)) return text;
#if !defined(_WIN32)
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    std::string out(text.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size(), outLeft = out.size();
    char* o = &out[0];
    const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (done != static_cast<size_t>(-1) && inLeft == 0) {
      out.resize(out.size() - outLeft);
      return out;
    }
  }
#endif
  std::string out;
  char hex[8];
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::string Readable(const std::string& text) {
  std::string out;
  for (char c : ToUtf8(text)) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}
std::string Quoted(const std::string& text) { return "\"" + Readable(text) + "\""; }

std::string Word(Param p) {
  char buf[32];
  if (p > -100000 && p < 100000)
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(p));
  else
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(p) & 0xFFFFFFFFull);
  return buf;
}

}  // namespace standin
}  // namespace gearloom
