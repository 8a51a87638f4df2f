// The transcript: what the stand-in recorded since the last look, a line each, and the draws
// of an action in summary.
#include <algorithm>
#include <cctype>
#include <cstdio>

#if !defined(_WIN32)
#include <iconv.h>
#endif

#include "Scenario.h"

namespace gearloom {
namespace standin {

void Transcript::Show(size_t i) {
  const Entry& e = m_entries[i];
  m_lines[i] = e.count > 1 ? e.text + " (" + std::to_string(e.count) + " times)" : e.text;
}

// The lines before `end` that are final: none from the first open one on.
void Transcript::EchoUpTo(size_t end) {
  if (!m_open.empty()) end = std::min(end, m_open.front());
  for (; m_echoed < end; ++m_echoed)
    if (echo) echo(m_lines[m_echoed]);
}

void Transcript::Add(const std::string& line) {
  const bool lastOpen = !m_open.empty() && m_open.back() + 1 == m_entries.size();
  if (!m_entries.empty() && !lastOpen && m_entries.back().text == line) {
    ++m_entries.back().count;
    Show(m_entries.size() - 1);
    return;
  }
  m_entries.push_back({line, 1});
  m_lines.push_back(line);
  EchoUpTo(m_lines.size() - 1);
}

size_t Transcript::Open(const std::string& line) {
  m_entries.push_back({line, 1});
  m_lines.push_back(line);
  m_open.push_back(m_entries.size() - 1);
  // The line before stays held too: a call that ends as it did folds into it.
  EchoUpTo(m_lines.size() >= 2 ? m_lines.size() - 2 : 0);
  return m_open.back();
}

void Transcript::Close(const std::string& end) {
  if (m_open.empty()) return;
  const size_t i = m_open.back();
  m_open.pop_back();
  m_entries[i].text += end;
  Show(i);
  // A call that did nothing else folds into the same call just before it.
  if (i + 1 == m_entries.size() && i > 0 && m_entries[i - 1].text == m_entries[i].text &&
      (m_open.empty() || m_open.back() != i - 1)) {
    m_entries.pop_back();
    m_lines.pop_back();
    ++m_entries.back().count;
    Show(i - 1);
  }
  EchoUpTo(m_lines.size() - 1);
}

void Transcript::CloseAbove(size_t keep, const std::string& end) {
  while (m_open.size() > keep) Close(end);
}

void Transcript::Release() {
  CloseAbove(0, "");  // no call ends them any more
  EchoUpTo(m_lines.size());
}

// The bytes 01 00 05 00 00 give "01 00 05 (+2 zero)", four zero bytes give "(+4 zero)", and size 0
// gives an empty string.
std::string HexBytes(const uint8_t* bytes, size_t size) {
  // Counts back from the end, so zeros between other bytes stay visible and only the tail is
  // folded.
  size_t used = size;
  while (used > 0 && bytes[used - 1] == 0) --used;
  std::string out;
  // Room for a space, two digits and the terminator.
  char hex[4];
  for (size_t i = 0; i < used; ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : " %02x", bytes[i]);
    out += hex;
  }
  if (used < size)
    out += std::string(used ? " " : "") + "(+" + std::to_string(size - used) + " zero)";
  return out;
}

namespace {

// Checks the byte pattern only: a lead byte followed by the right number of continuation bytes.
// Empty and plain ASCII texts pass.
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so 2 bytes; 0xE4 >> 4 is 14,
    // so 3; 0xF0 >> 3 is 30, so 4. A continuation byte such as 0x80 in lead position gives 0.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The length test must come before the loop below, which would otherwise read past the end of
    // a cut-off character; n of 0 would also leave i standing still.
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The modules' fixed texts are GBK: shown in UTF-8 where the system converts them, else with
// the bytes above 0x7F escaped.
std::string ToUtf8(const std::string& text) {
  // Tested first, because a text that is already UTF-8 would be garbled if it were read as GBK.
  if (IsUtf8(text)) return text;
#if !defined(_WIN32)
  // iconv_open returns -1 cast to iconv_t when the system lacks this conversion; the text then
  // falls through to the escapes below.
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    // A two-byte GBK character needs at most three bytes in UTF-8 and an ASCII byte stays one, so
    // twice the input is enough: 10 input bytes get 24 and need at most 15.
    std::string out(text.size() * 2 + 4, '\0');
    // iconv takes a non-const pointer and moves it along, but does not write to the input.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size(), outLeft = out.size();
    char* o = &out[0];
    const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
    // Closed before the result is judged, so success and failure both free the descriptor.
    iconv_close(cd);
    // A conversion that fails or stops early is dropped whole, and the escapes start again from
    // the original text.
    if (done != static_cast<size_t>(-1) && inLeft == 0) {
      // outLeft is the unused room, so this cuts the buffer to the bytes written.
      out.resize(out.size() - outLeft);
      return out;
    }
  }
#endif
  std::string out;
  char hex[8];
  for (char ch : text) {
    // Where char is signed, a byte above 0x7F is negative: it would pass the test below as if it
    // were ASCII.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

// Converts first and escapes after. The bytes of a multi-byte UTF-8 character are all 0x80 or
// above, so replacing single control bytes cannot split one.
std::string Readable(const std::string& text) {
  std::string out;
  for (char c : ToUtf8(text)) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}
std::string Quoted(const std::string& text) { return "\"" + Readable(text) + "\""; }

// Both limits are exclusive: 99999 prints as "99999", 100000 as "0x186a0". The hex form keeps the
// low 32 bits only.
std::string Word(Param p) {
  char buf[32];
  if (p > -100000 && p < 100000)
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(p));
  else
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(p) & 0xFFFFFFFFull);
  return buf;
}

void Scenario::Line(const std::string& line) {
  if (m_lineOpens) {  // the action's own line: its result ends it
    m_lineOpens = false;
    Begin(line);
    return;
  }
  Collect(false);
  transcript.Add(line);
}

void Scenario::Begin(const std::string& line) {
  Collect(false);
  transcript.Open(line);
}

void Scenario::Result(int result) {
  Result(result != 0 ? " -> " + std::to_string(result) : std::string());
}

void Scenario::Result(const std::string& end) {
  Collect(false);
  if (transcript.OpenCount() > m_actionBase)
    transcript.Close(end);
  else if (!end.empty())
    transcript.Add(" " + end);
}

std::string Scenario::MessageLine(int id) const {
  const auto name = messageNames.find(id);
  return "message " + std::to_string(id) +
         (name != messageNames.end() ? " (" + Readable(name->second) + ")" : std::string());
}

namespace {

// Parts joined with ", ", a run of equal parts as one with its count.
std::string JoinFolded(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size();) {
    size_t j = i;
    while (j < parts.size() && parts[j] == parts[i]) ++j;
    out += (i == 0 ? "" : ", ") + parts[i] +
           (j - i > 1 ? " (" + std::to_string(j - i) + " times)" : "");
    i = j;
  }
  return out;
}

// A list of frames as shown: repeats of a frame as one, rising runs as "a..b", repeated runs
// with their count ("0..5 (3 times)").
std::string FrameList(const std::vector<int>& frames) {
  std::vector<std::string> runs;
  for (size_t i = 0; i < frames.size();) {
    size_t j = i + 1;
    int last = frames[i];
    while (j < frames.size() && (frames[j] == last || frames[j] == last + 1)) last = frames[j++];
    runs.push_back(last == frames[i] ? std::to_string(last)
                                     : std::to_string(frames[i]) + ".." + std::to_string(last));
    i = j;
  }
  return JoinFolded(runs);
}

// A digit image's frames are the digits it shows: a number runs left to right, and a draw
// that does not lie right of the one before starts the next number.
std::string Numbers(const std::vector<const ImageDraw*>& draws) {
  std::vector<std::string> numbers;
  for (size_t i = 0; i < draws.size(); ++i) {
    if (i == 0 || draws[i]->x <= draws[i - 1]->x) numbers.emplace_back();
    numbers.back() += std::to_string(draws[i]->frame);
  }
  return JoinFolded(numbers);
}

bool IsDigitImage(const std::string& path) {
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find("digit") != std::string::npos;
}

// The image draws of one action in summary: a line per image, in the order each was first
// drawn, with the number of draws and the frames it showed in order (the numbers a digit image
// spells).
void SummariseDraws(const std::vector<ImageDraw>& draws, size_t from, Transcript& out) {
  std::vector<std::pair<std::string, std::vector<const ImageDraw*>>> byImage;
  for (size_t i = from; i < draws.size(); ++i) {
    auto it = std::find_if(byImage.begin(), byImage.end(),
                           [&](const auto& image) { return image.first == draws[i].path; });
    if (it == byImage.end()) it = byImage.insert(byImage.end(), {draws[i].path, {}});
    it->second.push_back(&draws[i]);
  }
  for (const auto& image : byImage) {
    const std::string count = " x" + std::to_string(image.second.size());
    if (IsDigitImage(image.first)) {
      out.Add("draw " + image.first + count + " spelling " + Numbers(image.second));
      continue;
    }
    std::vector<int> frames;
    for (const ImageDraw* d : image.second) frames.push_back(d->frame);
    out.Add("draw " + image.first + count + " frames " + FrameList(frames));
  }
}

}  // namespace

// The model calls since the last call: dressing calls as they come, each draw (with the
// moves and flags around it) at the end of an action, consecutive like draws as one line.
void Scenario::CollectModels(bool withDraws) {
  const std::vector<ModelCall>& calls = host.actors.modelCalls;
  // A reference into m_seen, so leaving the loop early stores the place where the next call
  // resumes.
  size_t& i = m_seen.models;
  // Position, angle and flag calls count as draws so that they wait along with the draw they
  // surround; of the four, only kDraw makes a line.
  auto isDraw = [](const ModelCall& c) {
    return c.kind == ModelCall::kPosition || c.kind == ModelCall::kAngle ||
           c.kind == ModelCall::kFlag || c.kind == ModelCall::kDraw;
  };
  std::string pending;  // the line of the draws being counted
  int pendingCount = 0;
  // Writes the run counted so far, with a count only above one. Setting the count to 0 also marks
  // the old pending text as stale.
  auto flush = [&] {
    if (pendingCount > 0)
      transcript.Add(pending + (pendingCount > 1 ? " x" + std::to_string(pendingCount) : ""));
    pendingCount = 0;
  };
  // The last position seen in this walk, whichever actor it was for; it starts at 0,0 on each
  // call.
  int x = 0, y = 0;
  while (i < calls.size()) {
    const ModelCall& c = calls[i];
    const std::string model = "model " + std::to_string(c.actor) + " ";
    if (isDraw(c)) {
      // Stops without advancing, so this call and those after it stay unread and keep their order.
      if (!withDraws) break;
      if (c.kind == ModelCall::kPosition) {
        x = c.a;
        y = c.b;
      }
      if (c.kind == ModelCall::kDraw) {
        const std::string line = "draw " + model + "at " + std::to_string(x) + "," +
                                 std::to_string(y) + " angle " +
                                 std::to_string(static_cast<int>(c.angle));
        // A line that differs in actor, place or whole-number angle ends the run; an equal one
        // just raises the count.
        if (pendingCount > 0 && line != pending) flush();
        pending = line;
        ++pendingCount;
      }
      ++i;
      continue;
    }
    // The draws counted so far came before this dressing call, so their line must go out first.
    flush();
    if (c.kind == ModelCall::kBody) {
      transcript.Add(model + "body " + std::to_string(c.a) + " " + std::to_string(c.b));
    } else if (c.kind == ModelCall::kClearPart) {
      // Looks ahead for neighbouring clears of the same actor. Clears of parts 2, 3, 4 become
      // "clear parts 2..4", a single one "2..2"; the ends are the first and last call, not a
      // minimum and maximum.
      size_t j = i;
      while (j + 1 < calls.size() && calls[j + 1].kind == ModelCall::kClearPart &&
             calls[j + 1].actor == c.actor)
        ++j;
      transcript.Add(model + "clear parts " + std::to_string(c.a) + ".." +
                     std::to_string(calls[j].a));
      // Stops on the last call of the run; the increment at the foot of the loop steps past it.
      i = j;
    } else {
      transcript.Add(model + "attach " + std::to_string(c.a) + " refine " + std::to_string(c.d));
    }
    ++i;
  }
  // The last run has no later call to end it.
  flush();
}

void Scenario::Collect(bool withDraws) {
  Seen& n = m_seen;
  Transcript& out = transcript;
  for (; n.messages < host.oblen.messages.size(); ++n.messages)
    out.Add(MessageLine(host.oblen.messages[n.messages]));
  for (; n.formatted < host.oblen.formatted.size(); ++n.formatted) {
    const Oblen::Formatted& f = host.oblen.formatted[n.formatted];
    out.Add(MessageLine(f.id) + " kind " + std::to_string(f.kind) + " " + Quoted(f.text));
  }
  for (; n.infoLines < host.parvet.lines.size(); ++n.infoLines)
    out.Add("info " + Quoted(host.parvet.lines[n.infoLines].text));
  for (; n.tips < host.tip.tips.size(); ++n.tips) out.Add("tip " + Quoted(host.tip.tips[n.tips]));
  auto choices = [&out](const std::vector<ChoiceDialog>& list, size_t& seen) {
    for (; seen < list.size(); ++seen)
      out.Add("choice dialog " + std::to_string(list[seen].dialogId) + " " +
              Quoted(list[seen].question) + " [" + Quoted(list[seen].first) + " | " +
              Quoted(list[seen].second) + "]");
  };
  choices(host.parvet.choices, n.parvetChoices);
  choices(host.tip.choices, n.tipChoices);
  for (; n.boxes < host.quorel.messageBoxes.size(); ++n.boxes) {
    const MessageBox& b = host.quorel.messageBoxes[n.boxes];
    out.Add("box " + std::to_string(b.boxId) + " " + Quoted(b.text) + " style " +
            std::to_string(b.style));
  }
  for (; n.widgetSets < host.quorel.propertySets.size(); ++n.widgetSets) {
    const auto& set = host.quorel.propertySets[n.widgetSets];
    char value[32];
    std::snprintf(value, sizeof value, "%g", set.second.value);
    out.Add("widget " + set.first + " property " + std::to_string(set.second.property) + " = " +
            value);
  }
  for (; n.cursors < host.quorel.cursorCalls.size(); ++n.cursors)
    out.Add("cursor " + host.quorel.cursorCalls[n.cursors]);
  if (const Container* bag = host.tessen.ContainerAt(kBag)) {
    if (m_bagMarks > bag->markCalls.size()) m_bagMarks = 0;  // a new bag
    for (; m_bagMarks < bag->markCalls.size(); ++m_bagMarks) {
      const std::pair<int, int>& m = bag->markCalls[m_bagMarks];
      out.Add("bag cell " + std::to_string(m.first) +
              (m.second != 0 ? " locked (" + std::to_string(m.second) + ")" : " unlocked"));
    }
  }
  for (; n.lumeth < host.lumeth.calls.size(); ++n.lumeth)
    out.Add("effect " + Quoted(host.lumeth.calls[n.lumeth].name));
  for (; n.effects < host.effects.calls.size(); ++n.effects)
    out.Add("effect " + Quoted(host.effects.calls[n.effects].name));
  const std::vector<std::string>& states = host.actors.player.states.calls;
  for (; n.states < states.size(); ++n.states) out.Add("player " + states[n.states]);
  for (; n.lockChecks < host.wardel.checks.size(); ++n.lockChecks) {
    const LockCheck& c = host.wardel.checks[n.lockChecks];
    out.Add("lock check op " + std::to_string(c.op) + " type " + std::to_string(c.type) +
            (c.hadBuffer && c.value != -1 ? " value " + std::to_string(c.value) : std::string()) +
            (c.hadBuffer ? ": " + HexBytes(c.bytes.data(), c.bytes.size()) : std::string()));
  }
  for (; n.bufferSends < host.requestBuffer.sends.size(); ++n.bufferSends) {
    const BufferSend& b = host.requestBuffer.sends[n.bufferSends];
    out.Add("send type " + std::to_string(b.type) +
            (b.lockOp != -1 ? " (lock op " + std::to_string(b.lockOp) + ")" : std::string()) +
            ": " + HexBytes(b.bytes.data(), b.bytes.size()));
  }
  // The figure is dressed before the suit messages that follow from the same action.
  for (; n.uiEffects < host.effects.uiCalls.size(); ++n.uiEffects)
    out.Add("ui effect " + Quoted(host.effects.uiCalls[n.uiEffects].name));
  for (; n.itemLocks < host.itemLocks.checks.size(); ++n.itemLocks)
    out.Add("item lock check 1:" + std::to_string(host.itemLocks.checks[n.itemLocks]) + " -> " +
            std::to_string(host.itemLocks.answer));
  CollectModels(withDraws);
  for (; n.packets < host.packets.sends.size(); ++n.packets) {
    const PacketSend& p = host.packets.sends[n.packets];
    out.Add("packet type " + std::to_string(p.type) + ": " +
            HexBytes(p.bytes.data(), p.bytes.size()));
  }
  const std::vector<std::string>& uses = host.skillData.useCalls;
  for (; n.useCalls < uses.size(); ++n.useCalls) out.Add("skill data " + uses[n.useCalls]);
  if (const Container* bag = host.tessen.ContainerAt(kBag)) {
    for (; n.bagCommands < bag->commands.size(); ++n.bagCommands)
      out.Add("bag command " + std::to_string(bag->commands[n.bagCommands].first) + ", " +
              std::to_string(bag->commands[n.bagCommands].second));
  }
  for (; n.effectMoves < host.lumeth.moves.size(); ++n.effectMoves) {
    const Lumeth::Move& m = host.lumeth.moves[n.effectMoves];
    out.Add("effect move " + std::to_string(m.handle) + " to " + std::to_string(m.x) + "," +
            std::to_string(m.y));
  }
  for (; n.attachments < host.attachments.size(); ++n.attachments) {
    const Attachment& a = host.attachments[n.attachments];
    out.Add("effect " + Quoted(a.effect) + " attached by " + a.host + " at " + Word(a.anchor));
  }
  for (; n.floatingNumbers < host.oblen.floatingNumbers.size(); ++n.floatingNumbers) {
    const Oblen::FloatingNumber& f = host.oblen.floatingNumbers[n.floatingNumbers];
    out.Add("number " + std::to_string(f.kind) + " +" + std::to_string(f.amount) + " at " +
            std::to_string(f.x) + "," + std::to_string(f.y));
  }
  for (; n.autoSwitches < host.requestBuffer.switches.size(); ++n.autoSwitches) {
    const RequestBuffer::AutoSwitch& a = host.requestBuffer.switches[n.autoSwitches];
    out.Add("auto switch " + std::to_string(a.zero) + " " + std::to_string(a.on) + " " +
            std::to_string(a.mode));
  }
  if (!withDraws) return;  // draws are summed up at the end of an action
  for (; n.texts < host.render.texts.size(); ++n.texts) {
    const TextDraw& t = host.render.texts[n.texts];
    out.Add("draw text " + Quoted(t.text) + " at " + std::to_string(t.x) + "," +
            std::to_string(t.y));
  }
  const std::vector<std::pair<int, int>>& sprites = host.entities.platform.draws;
  for (; n.sprites < sprites.size(); ++n.sprites)
    out.Add("draw sprite at " + std::to_string(sprites[n.sprites].first) + "," +
            std::to_string(sprites[n.sprites].second));
  n.uiEffectDraws.resize(host.effects.uiEffects.size(), 0);
  for (size_t i = 0; i < host.effects.uiEffects.size(); ++i) {
    const Effect& e = *host.effects.uiEffects[i];
    for (; n.uiEffectDraws[i] < e.draws.size(); ++n.uiEffectDraws[i])
      out.Add("draw effect " + Quoted(e.name) + " at " +
              std::to_string(e.draws[n.uiEffectDraws[i]].first) + "," +
              std::to_string(e.draws[n.uiEffectDraws[i]].second));
  }
  SummariseDraws(host.render.draws, n.imageDraws, out);
  n.imageDraws = host.render.draws.size();
  if (n.itemDraws < host.tessen.itemDraws.size())
    out.Add("draw items x" + std::to_string(host.tessen.itemDraws.size() - n.itemDraws));
  n.itemDraws = host.tessen.itemDraws.size();
  if (n.countDraws < host.tessen.countDraws.size())
    out.Add("draw counts x" + std::to_string(host.tessen.countDraws.size() - n.countDraws));
  n.countDraws = host.tessen.countDraws.size();
}

}  // namespace standin
}  // namespace gearloom
