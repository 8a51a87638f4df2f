#include "Server.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Transcript.h"

namespace gearloom {
namespace standin {

size_t ItemMessageBytes(const uint8_t* message, size_t size) {
  // Head: 0 u16 0 | 2 u8 type | 3 u32 command | 7 s8 the list's record count; a suit list
  // (type 8, command 37) is the head and its records of 255 bytes, a rename confirmation
  // (command 36) the head's 7 bytes. Other kinds are read no further than 16 bytes.
  uint8_t head[8] = {};
  std::memcpy(head, message, std::min(size, sizeof head));
  const uint32_t command =
      head[3] | head[4] << 8 | head[5] << 16 | static_cast<uint32_t>(head[6]) << 24;
  if (head[0] == 0 && head[1] == 0 && head[2] == 8) {
    if (command == 37)
      return 8 +
             255 * static_cast<size_t>(std::max(0, static_cast<int>(static_cast<int8_t>(head[7]))));
    if (command == 36) return 7;
  }
  return std::max<size_t>(size, 16);
}

namespace {

// The data of a reply up to its last byte that is not zero (replies are padded with zeros).
std::string DataText(const ServerReply& reply) {
  const ByteView data = reply.Data();
  size_t used = data.Size();
  while (used > 0 && data.U8(used - 1) == 0) --used;
  return used > 0 ? ": " + HexBytes(data.Data(), used) : std::string();
}

}  // namespace

std::string ReplyLine(const ReplyBuilder& reply) {
  const ServerReply r(reply.Data(), reply.Size());
  return "reply op " + std::to_string(r.Operation()) + " result " + std::to_string(r.Result()) +
         DataText(r);
}

std::string AnswerLine(EventPair pair, const ReplyBuilder& answer) {
  const std::string where =
      "{" + std::to_string(pair.event) + ", " + std::to_string(pair.sub) + "}";
  if (pair.event == RecordUpdate.event && pair.sub == RecordUpdate.sub) {
    // The record's head: its first 16 bytes up to the last that is not zero.
    size_t used = std::min<size_t>(answer.Size(), 16);
    while (used > 0 && answer.Data()[used - 1] == 0) --used;
    return "record " + where + ": " + (used > 0 ? HexBytes(answer.Data(), used) : std::string());
  }
  const ServerReply r(answer.Data(), answer.Size());
  return "reply " + where + " op " + std::to_string(r.Operation()) + " result " +
         std::to_string(r.Result()) + DataText(r);
}

}  // namespace standin
}  // namespace gearloom
