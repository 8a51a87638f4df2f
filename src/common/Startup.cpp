// Everything the library builds at load, in one translation unit so that the order of
// construction is the order below, and destruction runs in reverse at unload.
#include "common/ConfigFileTable.h"
#include "common/Diagnostics.h"
#include "common/HeaderConstants.h"
#include "common/UIEventTable.h"

namespace gearloom {
namespace {

LogHistory g_logHistory;  // applies the "client.log" size rule
MailHelper g_mailHelper;  // reads WIN.INI, loads the mail entry points
// The shared tables and constant groups follow; their first Descramble call creates the
// descrambler's cache, so it is destroyed after them.
UIEventTable g_uiEventTable;
HeaderConstants g_headerConstants;
ConfigFileTable g_configFileTable;

}  // namespace

// Made at its first use, not at load: the first C++ stream of a process sets up its locale.
std::ofstream& TheAssertStream() {
  static std::ofstream stream;  // never attached to a file
  return stream;
}
LogHistory& TheLogHistory() { return g_logHistory; }
MailHelper& TheMailHelper() { return g_mailHelper; }
const UIEventTable& TheUIEventTable() { return g_uiEventTable; }
const HeaderConstants& TheHeaderConstants() { return g_headerConstants; }
const ConfigFileTable& TheConfigFileTable() { return g_configFileTable; }

}  // namespace gearloom
