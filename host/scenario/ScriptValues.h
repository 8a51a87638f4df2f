// The scenario runner's readings of Lua values and texts: a UI event's text as the argument
// list the client's scripts receive, a value as the transcript shows it, and whether an error
// message already says where it happened.
#pragma once

#include <lua.hpp>
#include <string>

namespace gearloom {
namespace standin {

// A UI event's text is a Lua argument list ("%d, '%s'"): its values are pushed as the client's
// scripts receive them. Only literals are taken (numbers, strings, true, false, nil), read by
// Lua 5.1's rules. False, with nothing pushed and the reason in *why, when it is not a list.
bool PushArgList(lua_State* L, const std::string& text, int* count, std::string* why);

// A Lua value as the transcript shows a call's argument or result; a table with its fields,
// one level deep, in key order.
std::string ValueText(lua_State* L, int index, bool nested = false);

// Whether a message starts with "name:line:", as Lua's own messages with a position do.
bool HasWhere(const std::string& message);

}  // namespace standin
}  // namespace gearloom
