/*
 * Pairs eight host names with the pointer fields of one AttributeDialogHosts; each row is given a
 * field's address, so that object must stay in place while the rows are in use.
 */
#include "modules/attributes/AttributeDialogHosts.h"

#include "common/HostNames.h"

namespace gearloom {

AttributeDialogLookups::AttributeDialogLookups(AttributeDialogHosts& h)
    : rows{
          HostLookup::Plain(hostname::kQuorel, &h.quorel),
          HostLookup::Plain(hostname::kBrevanSoltra, &h.brevanSoltra),
          HostLookup::Plain(hostname::kTessen, &h.tessen),
          HostLookup::Plain(hostname::kVarrow, &h.varrow),
          HostLookup::Plain(hostname::kOblen, &h.oblen),
          HostLookup::Plain(hostname::kCadrix, &h.cadrix),
          HostLookup::Plain(hostname::kLumeth, &h.lumeth),
          HostLookup::Plain(hostname::kParvet, &h.parvet),
      } {}

}  // namespace gearloom
