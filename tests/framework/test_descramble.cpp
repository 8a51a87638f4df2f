// Stored texts: the compile-time scrambler, Descramble's decoding, its cache and its lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "FailingAllocations.h"
#include "TestSupport.h"
#include "common/Descramble.h"
#include "gearloom/exports.h"

namespace gearloom {
namespace {

uint8_t KeyByte(size_t i) { return kDescrambleKey[i % 26] & 0xFF; }

// The two symbols whose values make the byte v.
std::string Symbols(uint8_t v) {
  return {kDescrambleAlphabet[v >> 4], kDescrambleAlphabet[v & 15]};
}

TEST(Descramble, StoredTextsDecodeToTheirPlainValue) {
  EXPECT_STREQ(GL_STORED("Quorel"), "Quorel");
  EXPECT_STREQ(GL_STORED("res/uires/hpmpcontainer/HpBk.gsa"), "res/uires/hpmpcontainer/HpBk.gsa");
  EXPECT_STREQ(GL_STORED("/C20%d/C00"), "/C20%d/C00");
  // The stored form is two symbols of the alphabet per byte and shows nothing of the text.
  const std::string stored = GL_SCRAMBLED("Quorel");
  EXPECT_EQ(stored.size(), 12u);
  EXPECT_EQ(stored.find_first_not_of(kDescrambleAlphabet), std::string::npos);
  EXPECT_EQ(stored.find("Quorel"), std::string::npos);
  // Symbol values are the alphabet's positions, outsiders are worth 0.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(DescrambleSymbol(kDescrambleAlphabet[i]), i);
  EXPECT_EQ(DescrambleSymbol('A'), 0);
  EXPECT_EQ(DescrambleSymbol(0), 0);
}

TEST(Descramble, DecodingLimits) {
  struct Case {
    const char* what;
    std::string scrambled;
    std::string plain;
  };
  const std::string ab = Symbols('a' ^ KeyByte(0)) + Symbols('b' ^ KeyByte(1));
  std::string longPlain;
  for (size_t i = 0; i < kDescrambleMaxBytes; ++i) longPlain += static_cast<char>(KeyByte(i));
  const Case cases[] = {
      {"empty", "", ""},
      {"two bytes", ab, "ab"},
      {"an unpaired last symbol is ignored", ab + kDescrambleAlphabet[5], "ab"},
      // Outsiders are worth 0: "AA" decodes as the pair of value 0.
      {"characters outside the alphabet", "AA" + Symbols('b' ^ KeyByte(1)),
       std::string(1, static_cast<char>(KeyByte(0))) + "b"},
      {"a NUL inside ends the text", ab + Symbols(KeyByte(2)) + Symbols('c' ^ KeyByte(3)), "ab"},
      // Symbol value 0 everywhere decodes to the key bytes themselves, none of them 0.
      {"4094 symbols give 2047 bytes", std::string(4094, kDescrambleAlphabet[0]), longPlain},
      {"4095 symbols too", std::string(4095, kDescrambleAlphabet[0]), longPlain},
      {"longer texts stop at 2047 bytes", std::string(6000, kDescrambleAlphabet[0]), longPlain},
      {"4092 symbols give 2046 bytes", std::string(4092, kDescrambleAlphabet[0]),
       longPlain.substr(0, 2046)},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    const char* plain = Descramble(c.scrambled.c_str());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::string(plain), c.plain);
    EXPECT_EQ(Descramble(c.scrambled.c_str()), plain);  // cached: the same pointer again
  }
  EXPECT_EQ(Descramble(nullptr), nullptr);
}

TEST(Descramble, EqualTextsAtDifferentAddressesShareOnePointer) {
  const std::string first = GL_SCRAMBLED("Tessen");
  const std::string second = first;  // other bytes, same text
  ASSERT_NE(first.c_str(), second.c_str());
  const char* p = Descramble(first.c_str());
  EXPECT_EQ(Descramble(second.c_str()), p);
  EXPECT_EQ(GL_STORED("Tessen"), p);
  EXPECT_NE(GL_STORED("Tessel"), p);
  EXPECT_STREQ(p, "Tessen");
}

TEST(Descramble, HeldLockGivesTheEmptyTextUncachedThenDecodesNormally) {
  volatile int32_t* lock = DescrambleLockWord();
  const std::string stored = GL_SCRAMBLED("Oblen");
  *lock = 1;  // held elsewhere for longer than the 1000 tries
  const char* timedOut = Descramble(stored.c_str());
  EXPECT_EQ(Descramble(nullptr), nullptr);  // a null argument does not wait for the lock
  EXPECT_EQ(*lock, 1);                      // and giving up did not release someone else's lock
  *lock = 0;
  ASSERT_NE(timedOut, nullptr);
  EXPECT_STREQ(timedOut, "");
  EXPECT_STREQ(Descramble(stored.c_str()), "Oblen");
  EXPECT_EQ(*lock, 0);
}

// A stored text whose entry needs a block of the cache's own: after the text, a decoded NUL
// ends it, and the stored form goes on far past it (the cache keeps the stored form whole).
std::string LargeStoredText(const std::string& plain) {
  std::string stored;
  for (size_t i = 0; i < plain.size(); ++i)
    stored += Symbols(static_cast<uint8_t>(plain[i]) ^ KeyByte(i));
  stored += Symbols(KeyByte(plain.size()));  // decodes to 0
  stored.append(40000, '%');
  return stored;
}

TEST(Descramble, AFailedCacheEntryReleasesTheLock) {
  // Each case a text not cached before, whose entry's allocation fails.
  const char* const kPlain[] = {"the first failed cache entry", "the second failed cache entry"};
  for (const char* plain : kPlain) {
    CASE_TRACE(plain);
    const std::string stored = LargeStoredText(plain);
    const char* first;
    long failed;
    {
      testing::FailingAllocations failing(0);
      first = Descramble(stored.c_str());
      failed = testing::FailingAllocations::Failed();
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(*DescrambleLockWord(), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "");  // the text was not kept
    EXPECT_STREQ(Descramble(stored.c_str()), plain);
  }
}

// One stored-text site, as a module writes it.
const char* StoredSite() { return GL_STORED("Cadrix"); }

TEST(Descramble, AStoredSiteKeepsItsTextButNeverTheEmptyTextOfATimedOutLock) {
  volatile int32_t* lock = DescrambleLockWord();
  *lock = 1;
  EXPECT_STREQ(StoredSite(), "");  // timed out: nothing kept
  *lock = 0;
  const char* text = StoredSite();
  EXPECT_STREQ(text, "Cadrix");
  EXPECT_EQ(text, Descramble(GL_SCRAMBLED("Cadrix")));  // the cache's own pointer
  *lock = 1;
  EXPECT_EQ(StoredSite(), text);  // a later use needs no lock
  *lock = 0;
}

// The string literals of the library's sources, split into those written as stored texts
// (GL_STORED and GL_SCRAMBLED) and the rest. Comments and character literals are skipped.
void LiteralsOfTheSources(std::set<std::string>* stored, std::set<std::string>* plain) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const char* top : {"src", "include"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(GEARLOOM_SOURCE_DIR) / top))
      if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h")
        files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::string code;
  for (const fs::path& file : files) code += testing::ReadFile(file.string());
  for (size_t i = 0; i < code.size(); ++i) {
    if (code.compare(i, 2, "//") == 0) {
      i = code.find('\n', i);
    } else if (code.compare(i, 2, "/*") == 0) {
      i = code.find("*/", i) + 1;
    } else if (code[i] == '\'') {
      for (++i; i < code.size() && code[i] != '\''; ++i) i += code[i] == '\\';
    } else if (code[i] == '"') {
      const size_t open = i;
      std::string text;
      for (++i; i < code.size() && code[i] != '"'; ++i) {
        if (code[i] == '\\') text += code[i++];
        text += code[i];
      }
      const bool isStored = (open >= 10 && code.compare(open - 10, 10, "GL_STORED(") == 0) ||
                            (open >= 13 && code.compare(open - 13, 13, "GL_SCRAMBLED(") == 0);
      (isStored ? stored : plain)->insert(text);
    }
    if (i == std::string::npos) break;
  }
}

// The bytes of a literal's text: simple and hex escapes; false for any other escape.
bool Unescape(const std::string& literal, std::string* bytes) {
  for (size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] != '\\') {
      *bytes += literal[i];
      continue;
    }
    if (++i == literal.size()) return false;
    switch (literal[i]) {
      case '\\':
      case '"':
      case '\'':
        *bytes += literal[i];
        break;
      case 'n':
        *bytes += '\n';
        break;
      case 't':
        *bytes += '\t';
        break;
      case 'x': {
        size_t used = 0;
        const std::string digits = literal.substr(i + 1, 2);
        const unsigned long v = std::stoul(digits, &used, 16);
        if (used != 2) return false;
        *bytes += static_cast<char>(v);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

TEST(Descramble, TheBuiltLibraryHoldsNoPlainFormOfItsStoredTexts) {
  const std::string binary = testing::ReadFile(GEARLOOM_LIBRARY_PATH);
  ASSERT_FALSE(binary.empty());
  std::set<std::string> stored, plainLiterals;
  LiteralsOfTheSources(&stored, &plainLiterals);
  if (stored.empty()) GTEST_SKIP() << "the library stores no text yet";
  size_t inBinary = 0;
  for (const std::string& literal : stored) {
    // A text also written in the clear (a host found under a plain name by some modules and a
    // stored one by others) may stand in the binary for that reason.
    std::string text;
    if (!Unescape(literal, &text) || text.size() < 4 || plainLiterals.count(literal)) continue;
    // So may a module's name, which the export table holds inside its factory's name.
    bool inExportName = false;
    for (const char* exportName : kGearloomFactoryNames)
      inExportName = inExportName || std::string(exportName).find(text) != std::string::npos;
    if (inExportName) continue;
    EXPECT_EQ(binary.find(text), std::string::npos) << "in the clear: " << text;
    // The stored form of the same text, as the compiler wrote it.
    std::string scrambled;
    for (size_t i = 0; i < text.size(); ++i)
      scrambled += Symbols(static_cast<uint8_t>(text[i]) ^ KeyByte(i));
    if (binary.find(scrambled) != std::string::npos) ++inBinary;
  }
  EXPECT_GT(inBinary, 0u) << "no stored form found in the library";
}

}  // namespace
}  // namespace gearloom
