// The hosts the attribute-transfer and god-bless dialogs look up at ModuleStart, in their
// order, unchecked: a missing host only turns its calls off.
#pragma once

#include "common/ModuleStartup.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"

namespace gearloom {

// The hosts of each dialog's Shared, found at ModuleStart.
struct AttributeDialogHosts {
  IQuorel* quorel = nullptr;
  IBrevanSoltra* brevanSoltra = nullptr;  // looked up, not used further
  ITessen* tessen = nullptr;
  IVarrow* varrow = nullptr;
  IOblen* oblen = nullptr;
  ICadrix* cadrix = nullptr;
  ILumeth* lumeth = nullptr;
  IParvet* parvet = nullptr;
};

// The lookup rows over a dialog's hosts, for ModuleStartup::Hosts.
struct AttributeDialogLookups {
  explicit AttributeDialogLookups(AttributeDialogHosts& hosts);
  HostLookup rows[8];
};

}  // namespace gearloom
