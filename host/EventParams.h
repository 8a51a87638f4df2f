// What the host passes in each parameter (1 to 4) of the kernel events the modules handle: a
// word, a pointer to a record (host memory, valid during the call) or an item object. Tests
// and fuzz targets that deliver events generically make their parameters by it.
#pragma once

#include <cstddef>

#include "gearloom/kernel.h"

namespace gearloom {
namespace standin {

enum class ParamKind { kWord, kRecord, kItem };

// A record update {2700, 15} runs through its guard word at bytes 10251 and 10252.
inline constexpr size_t kRecordUpdateBytes = 10253;
// The reservoir's server reply: p2 a ServerReply, as of ServiceReply.
inline constexpr EventPair kReservoirReply{2700, 121};

inline ParamKind EventParamKind(int event, int sub, int param) {
  if (event == 2700) return param == 2 ? ParamKind::kRecord : ParamKind::kWord;  // server data
  if (event == ItemPicked.event && sub == ItemPicked.sub)
    return param == 1 ? ParamKind::kItem : param == 2 ? ParamKind::kRecord : ParamKind::kWord;
  if (event == ItemUsedOnTarget.event && sub == ItemUsedOnTarget.sub)
    return param == 1 || param == 3 ? ParamKind::kItem
           : param == 4             ? ParamKind::kRecord
                                    : ParamKind::kWord;
  if (event == 2600 && sub == 1153)  // ActorUsedItem: {4 actor id; 12 item template id}
    return param == 1 ? ParamKind::kRecord : ParamKind::kWord;
  if (event == 3300 && sub == 27)  // ItemAttrChanged: where the item lies, and its template
    return param == 1 || param == 2 ? ParamKind::kRecord : ParamKind::kWord;
  return ParamKind::kWord;
}

}  // namespace standin
}  // namespace gearloom
