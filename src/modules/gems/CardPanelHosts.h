// The hosts the card-composing and card-decomposing panels look up at ModuleStart, in their
// order: the first eight under one soft check, the last four each under a check of its own.
#pragma once

#include "common/ModuleStartup.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/render.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"

namespace gearloom {

// The hosts of a card panel's Shared, found at ModuleStart.
struct CardPanelHosts {
  IQuorel* quorel = nullptr;
  CRequestBufferHost* requests = nullptr;  // looked up, not used
  ITessen* tessen = nullptr;
  CTipHost* tip = nullptr;
  CActorHost* actors = nullptr;
  IOblen* oblen = nullptr;
  CRenderHost* render = nullptr;
  ICadrix* cadrix = nullptr;
  CSkillDataHost* skillData = nullptr;
  CLuaTableHost* luaTable = nullptr;
  CCounterHostA* counterA = nullptr;
  CCounterHostB* counterB = nullptr;
};

// The source lines each panel's soft report gives for its checks.
struct CardPanelCheckLines {
  int hosts;  // the first eight together
  int skillData;
  int luaTable;
  int counterA;
  int counterB;
};

// The lookup rows over a panel's hosts, for ModuleStartup::Hosts.
struct CardPanelLookups {
  CardPanelLookups(CardPanelHosts& hosts, const CardPanelCheckLines& lines);
  HostLookup rows[12];
};

}  // namespace gearloom
