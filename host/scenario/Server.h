// The scripted server's answers as the host keeps them and as the transcript shows them. The
// runner (Scenario) hands requests, buffer sends and switch requests to the scenario's
// host.server and suit packets to host.packetServer, and delivers the answers once the
// modules' code that asked is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "RequestLog.h"

namespace gearloom {
namespace standin {

// The size of a server item message {2700, 8} of its kind (its head says which), as the host
// keeps it; the size given for a kind that has none.
size_t ItemMessageBytes(const uint8_t* message, size_t size);

// "reply op N result R: data", the data up to its last byte that is not zero.
std::string ReplyLine(const ReplyBuilder& reply);
// The same for an answer of another pair ("reply {2700, 121} op ..."), or a record update's
// head ("record {2700, 15}: ...").
std::string AnswerLine(EventPair pair, const ReplyBuilder& answer);

}  // namespace standin
}  // namespace gearloom
