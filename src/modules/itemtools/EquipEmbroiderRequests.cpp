// The embroidery module's eight server operations: the requests through a service, the tool
// operations through the shared send buffer, and the open-hole request kept for the player's
// answer to the bound-shuttle box.
#include "common/HostCalls.h"
#include "common/Requests.h"
#include "common/UIHooks.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/ui.h"
#include "modules/itemtools/EquipEmbroider.h"

namespace gearloom {

using namespace embroider;

namespace {

// Confirmation box 33, GBK:
// 使用了已绑定的织女梭，使用后时装将会/C27与角色绑定/C00，是否确认使用？
constexpr char kBoundShuttleText[] =
    "\xca\xb9\xd3\xc3\xc1\xcb\xd2\xd1\xb0\xf3\xb6\xa8\xb5\xc4\xd6\xaf\xc5\xae\xcb\xf3\xa3\xac\xca"
    "\xb9\xd3\xc3\xba\xf3\xca\xb1\xd7\xb0\xbd\xab\xbb\xe1/C27\xd3\xeb\xbd\xc7\xc9\xab\xb0\xf3\xb6"
    "\xa8/C00\xa3\xac\xca\xc7\xb7\xf1\xc8\xb7\xc8\xcf\xca\xb9\xd3\xc3\xa3\xbf";
// 提示
constexpr char kBoundShuttleCaption[] = "\xcc\xe1\xca\xbe";

}  // namespace

void CEquipEmbroider::WriteHead(RequestPayload& out, int operation, int hole) const {
  out.Reset(static_cast<uint8_t>(operation));
  out.PutRef(EmbroiderRequestAt::kFashion, ItemRef::InBag(m_dialog.fashionCell.Cell(), 1));
  out.Put8(EmbroiderRequestAt::kHole, static_cast<uint8_t>(hole));
}

void CEquipEmbroider::RequestSplit() {
  if (g_shared.oblen == nullptr || m_dialog.mode != kSplit) return;
  if (m_dialog.fashionCell.Cell() < 0) {
    ShowMessage(g_shared.oblen, kMsgNoFashion);
    return;
  }
  RequestPayload payload;
  WriteHead(payload, kOpSplit, 0);
  SendRequest(*this, kServiceSplit, payload);
}

void CEquipEmbroider::WriteOpenHoleCells(const HostIntList& cells, const HostIntList& counts) {
  m_dialog.keptOpenHoleRequest.Put16(EmbroiderRequestAt::kCellCount,
                                     static_cast<uint16_t>(cells.size));
  for (int k = 0; k < cells.size && k < EmbroiderRequestAt::kMaxCells; ++k) {
    const int count = k < counts.size ? counts.data[k] : 0;
    m_dialog.keptOpenHoleRequest.PutRef(EmbroiderRequestAt::Cell(static_cast<size_t>(k)),
                                        ItemRef::InBag(cells.data[k], count));
  }
}

void CEquipEmbroider::RequestOpenHole(int hole) {
  if (!CanRequest(hole) || FashionItem() == nullptr) return;
  Materials found;
  if (!CollectMaterials(kHoleMaterial, &found, false)) return;
  const int need = OpenHoleCost[hole];
  WriteHead(m_dialog.keptOpenHoleRequest, kOpOpenHole, hole);

  int cellData[kBagCells];
  int countData[kBagCells];
  HostIntList cells{cellData, 0, kBagCells};
  HostIntList counts{countData, 0, kBagCells};
  // Each search gets empty lists: a host that appends would otherwise hand the second search
  // the cells of the first, short one too.
  const auto search = [&](int searchMode) {
    cells.size = counts.size = 0;
    return g_shared.tessen->FindMaterials(kClassMaterialOrTool, SubtypeOf(kHoleMaterial), &cells,
                                          &counts, need, searchMode, 1) >= 0;
  };
  constexpr int kUnboundOnly = 1;
  constexpr int kBoundToo = 2;
  const bool bound = IsBound(FashionItem());
  if (!bound && search(kUnboundOnly)) {
    WriteOpenHoleCells(cells, counts);
    SendKeptOpenHole();
    return;
  }
  if (!search(kBoundToo)) {
    ShowMessage(g_shared.oblen, kMsgNoHoleMaterial);
    return;
  }
  WriteOpenHoleCells(cells, counts);
  if (bound) {
    SendKeptOpenHole();
    return;
  }
  // Bound shuttles would bind the fashion: the request waits for the player's yes.
  ShowCheckMessageBox(g_shared.quorel, kBoundShuttleText, kBoundShuttleCaption, kConfirmBoxStyle,
                      kConfirmBox, kConfirmBox);
}

int CEquipEmbroider::OnBoxClosed(void* record) {
  const HookMessageBoxRecord box(record);
  if (!IsOwnMessageBox(record, kConfirmBox) || box.style() != kConfirmBoxStyle ||
      box.button() != 1 || m_dialog.fashionCell.Cell() < 0)
    return 0;
  // Only the request built for the fashion placed now: another one may have been placed
  // while the box was open.
  const RequestPayload& kept = m_dialog.keptOpenHoleRequest;
  if (kept.Operation() != kOpOpenHole ||
      kept.View().U32(EmbroiderRequestAt::kFashion) !=
          ItemRef::InBag(m_dialog.fashionCell.Cell(), 1).Packed())
    return 0;
  SendKeptOpenHole();
  return 1;
}

// A request goes out once: what was sent is forgotten, so a box answered later (one shown
// before a request sent without it, or a second yes) sends nothing.
void CEquipEmbroider::SendKeptOpenHole() {
  SendRequest(*this, kServiceOpenHole, m_dialog.keptOpenHoleRequest);
  m_dialog.keptOpenHoleRequest.Reset(0);
}

bool CEquipEmbroider::CanRequest(int hole) const {
  return g_shared.tessen != nullptr && g_shared.oblen != nullptr &&
         m_dialog.fashionCell.Cell() >= 0 && HoleInRange(hole);
}

namespace {

// The bag cell of the item a request names: the first bound one of the kind, else the first
// unbound one. -1 when there is none, after `missing` is shown for an empty bag.
int FirstMaterialCell(int kind, int missing) {
  Materials found;
  if (!CollectMaterials(kind, &found, true)) return -1;
  if (found.Total() == 0) {
    ShowMessage(g_shared.oblen, missing);
    return -1;
  }
  return found.FirstCell();
}

}  // namespace

void CEquipEmbroider::RequestEmbroider(int hole) {
  if (!CanRequest(hole)) return;
  const int material = FirstMaterialCell(kEmbroideryMaterial, kMsgNoEmbroideryMaterial);
  if (material < 0) return;
  RequestPayload payload;
  WriteHead(payload, kOpEmbroider, hole);
  payload.PutRef(EmbroiderRequestAt::kMaterial, ItemRef::InBag(material, 1));
  SendRequest(*this, kServiceEmbroider, payload);
}

// Operations 20 and 21: the placed tool, else the first one of the bag, through the lock check.
void CEquipEmbroider::RequestToolOnHole(int operation, int hole) {
  if (!CanRequest(hole) || g_shared.requests == nullptr || g_shared.wardel == nullptr) return;
  const bool clear = operation == kOpClearHole;
  int toolCell = m_dialog.secondCell.Cell();
  if (toolCell < 0)
    toolCell =
        FirstMaterialCell(clear ? kClearTool : kCutTool, clear ? kMsgNoClearTool : kMsgNoCutTool);
  if (toolCell < 0) return;
  WriteToBuffer(operation, hole, toolCell);
  SendWithLock(g_shared.wardel, g_shared.requests, clear ? kLockOpClear : kLockOpCut, kMessageType);
}

void CEquipEmbroider::RequestRub(int hole) {
  if (!CanRequest(hole) || g_shared.requests == nullptr || g_shared.wardel == nullptr ||
      m_dialog.secondCell.Cell() < 0)
    return;
  WriteToBuffer(kOpRub, hole, m_dialog.secondCell.Cell());
  SendBufferMessage(g_shared.requests, kMessageType);
}

void CEquipEmbroider::WriteToBuffer(int operation, int hole, int toolCell) {
  RequestPayload message;
  WriteHead(message, operation, hole);
  message.PutRef(EmbroiderRequestAt::kTool, ItemRef::InBag(toolCell, 1));
  SendBufferWriter(g_shared.requests).PutBytes(0, message.Data(), EmbroiderRequestAt::kToolBytes);
}

void CEquipEmbroider::RequestReEmbroider(int hole) {
  if (!CanRequest(hole)) return;
  const int material = FirstMaterialCell(kEmbroideryMaterial, kMsgNoEmbroideryMaterial);
  if (material < 0) return;
  const int clearTool = FirstMaterialCell(kClearTool, kMsgNoClearTool);
  if (clearTool < 0) return;
  // The result of an earlier hole is forgotten: it must not show under this one.
  ResetPending();
  m_dialog.pending.hole = hole;
  RequestPayload payload;
  WriteHead(payload, kOpReEmbroider, hole);
  payload.PutRef(EmbroiderRequestAt::kMaterial, ItemRef::InBag(material, 1));
  payload.PutRef(EmbroiderRequestAt::kClearTool, ItemRef::InBag(clearTool, 1));
  SendRequest(*this, kServiceEmbroider, payload);
}

void CEquipEmbroider::RequestKeepResult(int choice) {
  if (m_dialog.fashionCell.Cell() < 0 || !HoleInRange(m_dialog.pending.hole)) return;
  RequestPayload payload;
  WriteHead(payload, kOpKeepResult, m_dialog.pending.hole);
  payload.Put8(EmbroiderRequestAt::kDecision, choice == 1 ? 2 : 1);
  SendRequest(*this, kServiceEmbroider, payload);
}

}  // namespace gearloom
