// Everything the library builds at load, in one translation unit so that the order of
// construction is the order below, and destruction runs in reverse at unload; and the shared
// tables, built at their first use.
#include "common/ConfigFileTable.h"
#include "common/Diagnostics.h"
#include "common/HeaderConstants.h"
#include "common/UIEventTable.h"

namespace gearloom {
namespace {

LogHistory g_logHistory;  // applies the "client.log" size rule
MailHelper g_mailHelper;  // reads WIN.INI, loads the mail entry points

}  // namespace

// Made at its first use, not at load: the first C++ stream of a process sets up its locale.
std::ofstream& TheAssertStream() {
  static std::ofstream stream;  // never attached to a file
  return stream;
}
LogHistory& TheLogHistory() { return g_logHistory; }
MailHelper& TheMailHelper() { return g_mailHelper; }
// The shared tables and constant groups are made at their first use, which keeps the load
// short; a table made first is destroyed last. The descrambler's cache, made by the first
// Descramble call, outlives every one whose making used it.
const UIEventTable& TheUIEventTable() {
  static const UIEventTable table;
  return table;
}
const HeaderConstants& TheHeaderConstants() {
  static const HeaderConstants constants;
  return constants;
}
const ConfigFileTable& TheConfigFileTable() {
  static const ConfigFileTable table;
  return table;
}

}  // namespace gearloom
