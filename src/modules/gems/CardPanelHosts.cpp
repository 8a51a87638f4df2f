/*
 * Builds the table of host lookups for a card panel, tying each host name to the pointer it fills
 * and to the line reported when the check fails.
 */
#include "modules/gems/CardPanelHosts.h"

#include "common/HostNames.h"

namespace gearloom {

// Each row keeps the address of a pointer inside h, so h must outlive the lookups. The row order
// is the lookup order, and the number of rows must match the array size in the header.
CardPanelLookups::CardPanelLookups(CardPanelHosts& h, const CardPanelCheckLines& lines)
    : rows{
          HostLookup::Stored(&hostname::StoredQuorel, &h.quorel, lines.hosts),
          HostLookup::Stored(&hostname::RequestBufferHost, &h.requests, lines.hosts),
          HostLookup::Stored(&hostname::StoredTessen, &h.tessen, lines.hosts),
          HostLookup::Stored(&hostname::TipHost, &h.tip, lines.hosts),
          HostLookup::Stored(&hostname::ActorHost, &h.actors, lines.hosts),
          HostLookup::Stored(&hostname::StoredOblen, &h.oblen, lines.hosts),
          HostLookup::Stored(&hostname::RenderHost, &h.render, lines.hosts),
          HostLookup::Stored(&hostname::StoredCadrix, &h.cadrix, lines.hosts),
          HostLookup::Stored(&hostname::SkillDataHost, &h.skillData, lines.skillData),
          HostLookup::Stored(&hostname::LuaTableHost, &h.luaTable, lines.luaTable),
          HostLookup::Stored(&hostname::CounterHostA, &h.counterA, lines.counterA),
          HostLookup::Stored(&hostname::CounterHostB, &h.counterB, lines.counterB),
      } {}

}  // namespace gearloom
