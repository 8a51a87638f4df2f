/*
 * Turns the host's journal into transcript lines. Read gathers the entries not yet shown, sorts
 * them by kind and hands them on: model calls to ShowModels, draws to ShowDraws, the rest one by
 * one to Show. An entry holds only a kind, an owner and an index, so the text comes from the
 * host's own lists, looked up when the line is written. Three cursors over the one journal last
 * from read to read, because draws, and model calls once a model draw turns up, are held back
 * until a read with draws. Lines go out through m_out, so the order of the calls is the order of
 * the transcript.
 */
#include "JournalLines.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace gearloom {
namespace standin {

// An id without a name still gives a line: 12 reads "message 12", and with a name the readable
// form follows in brackets. Show builds both system and formatted messages on this, so the two
// begin alike.
std::string MessageLine(int id, const std::map<int, std::string>& names) {
  const auto name = names.find(id);
  return "message " + std::to_string(id) +
         (name != names.end() ? " (" + Readable(name->second) + ")" : std::string());
}

namespace {

// Parts joined with ", ", a run of equal parts as one with its count.
std::string JoinFolded(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size();) {
    // Starting j at i makes the first comparison succeed, so j always moves on and the loop ends.
    // The parts a, a, b give "a (2 times), b"; an empty list gives an empty string.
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
  // A run goes on while a frame equals the last one or is one higher. The frames 0, 0, 1, 2, 0, 1,
  // 2 break at the second 0, giving "0..2" twice, which JoinFolded makes "0..2 (2 times)".
  for (size_t i = 0; i < frames.size();) {
    size_t j = i + 1;
    int last = frames[i];
    while (j < frames.size() && (frames[j] == last || frames[j] == last + 1)) last = frames[j++];
    // last never falls within a run, so being equal to the first frame means the frame did not
    // change: 4, 4, 4 reads "4". How often it was drawn is told by the count SummariseDraws puts
    // before the list.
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
    // An equal x starts a new number too. Frames 1, 2 at x 10, 18 and then again at 10, 18 give
    // "12" and "12", shown as "12 (2 times)". The test for i == 0 comes first, so there is always
    // a number to append to and draws[i - 1] exists.
    if (i == 0 || draws[i]->x <= draws[i - 1]->x) numbers.emplace_back();
    numbers.back() += std::to_string(draws[i]->frame);
  }
  return JoinFolded(numbers);
}

bool IsDigitImage(const std::string& path) {
  // Only the file name counts, not its folders. Without a separator find_last_of gives npos, and
  // npos + 1 wraps to 0, so the whole path is taken.
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for bytes above 127.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find("digit") != std::string::npos;
}

// The image draws of one action in summary: a line per image, in the order each was first
// drawn, with the number of draws and the frames it showed in order (the numbers a digit image
// spells).
void SummariseDraws(const std::vector<const ImageDraw*>& draws, Transcript& out) {
  // A vector of pairs searched in turn, since a map would sort the images by path and lose the
  // order of first drawing. The draws within an image keep their order too, which Numbers and
  // FrameList depend on.
  std::vector<std::pair<std::string, std::vector<const ImageDraw*>>> byImage;
  for (const ImageDraw* draw : draws) {
    auto it = std::find_if(byImage.begin(), byImage.end(),
                           [&](const auto& image) { return image.first == draw->path; });
    // The insert may move the vector's storage, so the iterator is taken anew from its result
    // before it is used below.
    if (it == byImage.end()) it = byImage.insert(byImage.end(), {draw->path, {}});
    it->second.push_back(draw);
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

// Serves the choices of both h.parvet and h.tip, so the line does not tell which of the two asked.
std::string ChoiceLine(const ChoiceDialog& c) {
  return "choice dialog " + std::to_string(c.dialogId) + " " + Quoted(c.question) + " [" +
         Quoted(c.first) + " | " + Quoted(c.second) + "]";
}

// Read and ShowModels both go by this test: a kind named here can hold back the model calls and
// gets no line unless it is kDraw. A kind left out counts as dressing, and ShowModels would write
// it as an attach line unless it has a branch there.
bool IsModelDraw(const ModelCall& c) {
  return c.kind == ModelCall::kPosition || c.kind == ModelCall::kAngle ||
         c.kind == ModelCall::kFlag || c.kind == ModelCall::kDraw;
}

// An entry of a list that still holds it (a list a test cleared holds no more).
template <class List>
const typename List::value_type* At(const List& list, size_t index) {
  // A null result makes the callers drop the line. The pointer leads into the list itself, so it
  // holds only while the list is left unchanged.
  return index < list.size() ? &list[index] : nullptr;
}

// Both tests rest on the order of the kinds in the enum: a new kind's place there decides whether
// it is shown and whether it counts as a draw.
bool IsDraw(JournalEntry::Kind kind) { return kind >= JournalEntry::kFirstDraw; }
bool IsShown(JournalEntry::Kind kind) { return kind >= JournalEntry::kFirstShown; }

}  // namespace

// Without draws this may run many times during an action; the read with draws then brings what was
// held back. For a message, a model draw, a tip and a body call in that order, Read(false) shows
// the message and the tip, and Read(true) then shows the draw and the body call.
void JournalLines::Read(bool withDraws) {
  const Journal& journal = m_host.journal;
  // The end is fixed once, so the three loops cover the same stretch of the journal.
  const size_t end = journal.Size();
  std::vector<const JournalEntry*> entries;
  for (; m_read < end; ++m_read) {
    const JournalEntry& e = journal[m_read];
    // This cursor passes over model calls and draws without losing them, as the two loops below
    // look at the same entries with cursors of their own.
    if (e.kind != JournalEntry::kModelCall && !IsDraw(e.kind) && IsShown(e.kind))
      entries.push_back(&e);
  }
  // A model draw (with the moves and flags before it) waits for the end of the action, and
  // the model calls after it wait with it.
  for (; m_modelsRead < end && (withDraws || !m_modelsWait); ++m_modelsRead) {
    const JournalEntry& e = journal[m_modelsRead];
    if (e.kind != JournalEntry::kModelCall) continue;
    const ModelCall* c = At(m_host.actors.modelCalls, e.index);
    // A call whose record is gone is dropped here, and ShowModels relies on that: it indexes
    // modelCalls with no check.
    if (c == nullptr) continue;
    if (!withDraws && IsModelDraw(*c)) {
      // The break skips the increment, so the cursor stays on this call and the next read with
      // draws begins with it. The flag keeps reads without draws out of the loop until then.
      m_modelsWait = true;
      break;
    }
    entries.push_back(&e);
  }
  if (withDraws) {
    m_modelsWait = false;
    for (; m_drawsRead < end; ++m_drawsRead)
      if (IsDraw(journal[m_drawsRead].kind)) entries.push_back(&journal[m_drawsRead]);
  }
  // By kind, in the order of the kinds (Journal.h); a UI effect's draws together, the effects
  // in the order they were made.
  auto key = [](const JournalEntry* e) {
    // Other kinds get 0 in place of their owner, so that entries of one kind for different owners,
    // such as cell marks, stay in the order they happened.
    return std::make_pair(e->kind, e->kind == JournalEntry::kEffectDraw ? e->owner : 0);
  };
  // The sort has to be stable: ShowModels pairs positions with the draws after them, and digits
  // spell numbers, only in journal order.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const JournalEntry* a, const JournalEntry* b) { return key(a) < key(b); });
  for (size_t i = 0; i < entries.size();) {
    if (IsDraw(entries[i]->kind)) {  // the draws rank last
      // Takes everything from i to the end, so the loop stops here.
      ShowDraws(entries, i);
      break;
    }
    if (entries[i]->kind != JournalEntry::kModelCall) {
      Show(*entries[i++]);
      continue;
    }
    size_t j = i;
    while (j < entries.size() && entries[j]->kind == JournalEntry::kModelCall) ++j;
    // The sort has put all model calls side by side, so one call gets the whole run and can count
    // like draws across it.
    ShowModels(entries, i, j);
    i = j;
  }
}

// The model calls of one read: dressing calls as they come, each draw (with the moves and
// flags around it) in its place, consecutive like draws as one line.
void JournalLines::ShowModels(const std::vector<const JournalEntry*>& entries, size_t from,
                              size_t to) {
  std::vector<const ModelCall*> calls;
  for (size_t k = from; k < to; ++k) calls.push_back(&m_host.actors.modelCalls[entries[k]->index]);
  std::string pending;  // the line of the draws being counted
  int pendingCount = 0;
  // Writes the counted draws, if there are any, and starts the count again. It must run before a
  // dressing line is added and once after the loop, or draws would come out late or not at all.
  auto flush = [&] {
    if (pendingCount > 0)
      m_out.Add(pending + (pendingCount > 1 ? " x" + std::to_string(pendingCount) : ""));
    pendingCount = 0;
  };
  int x = 0, y = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const ModelCall& c = *calls[i];
    const std::string model = "model " + std::to_string(c.actor) + " ";
    if (IsModelDraw(c)) {
      // A position gives no line of its own; its coordinates go into the draw lines that follow.
      // Angle and flag calls are passed over, as the draw call carries the angle shown.
      if (c.kind == ModelCall::kPosition) {
        x = c.a;
        y = c.b;
      }
      if (c.kind == ModelCall::kDraw) {
        const std::string line = "draw " + model + "at " + std::to_string(x) + "," +
                                 std::to_string(y) + " angle " +
                                 std::to_string(static_cast<int>(c.angle));
        // Moves between two draws do not flush, so only a different line ends a run. Three draws
        // of model 2 at 10,20 with angle 90 become "draw model 2 at 10,20 angle 90 x3".
        if (pendingCount > 0 && line != pending) flush();
        pending = line;
        ++pendingCount;
      }
      continue;
    }
    flush();
    if (c.kind == ModelCall::kBody) {
      m_out.Add(model + "body " + std::to_string(c.a) + " " + std::to_string(c.b));
    } else if (c.kind == ModelCall::kClearPart) {
      size_t j = i;  // a run of parts cleared on one model is one line
      while (j + 1 < calls.size() && calls[j + 1]->kind == ModelCall::kClearPart &&
             calls[j + 1]->actor == c.actor)
        ++j;
      // Shows the part of the first and of the last call in the run; a single clear of part 3
      // reads "3..3". A call of another kind or for another model ends the run.
      m_out.Add(model + "clear parts " + std::to_string(c.a) + ".." + std::to_string(calls[j]->a));
      // Leaves i on the run's last call, and the loop's own increment then steps past it.
      i = j;
    } else {
      m_out.Add(model + "attach " + std::to_string(c.a) + " refine " + std::to_string(c.d));
    }
  }
  flush();
}

// Writes at most one line for an entry, and none when its record is no longer in the list.
void JournalLines::Show(const JournalEntry& e) {
  Transcript& out = m_out;
  Host& h = m_host;
  const size_t i = e.index;
  switch (e.kind) {
    case JournalEntry::kSystemMessage:
      if (const int* id = At(h.oblen.messages, i)) out.Add(MessageLine(*id, m_names));
      break;
    case JournalEntry::kFormattedMessage:
      if (const Oblen::Formatted* f = At(h.oblen.formatted, i))
        out.Add(MessageLine(f->id, m_names) + " kind " + std::to_string(f->kind) + " " +
                Quoted(f->text));
      break;
    case JournalEntry::kInfoLine:
      if (const Parvet::Line* l = At(h.parvet.lines, i)) out.Add("info " + Quoted(l->text));
      break;
    case JournalEntry::kTip:
      if (const std::string* t = At(h.tip.tips, i)) out.Add("tip " + Quoted(*t));
      break;
    case JournalEntry::kInfoChoice:
      if (const ChoiceDialog* c = At(h.parvet.choices, i)) out.Add(ChoiceLine(*c));
      break;
    case JournalEntry::kTipChoice:
      if (const ChoiceDialog* c = At(h.tip.choices, i)) out.Add(ChoiceLine(*c));
      break;
    case JournalEntry::kMessageBox:
      if (const MessageBox* b = At(h.quorel.messageBoxes, i))
        out.Add("box " + std::to_string(b->boxId) + " " + Quoted(b->text) + " style " +
                std::to_string(b->style));
      break;
    case JournalEntry::kWidgetSet:
      if (const auto* set = At(h.quorel.propertySets, i)) {
        char value[32];
        // With %g the value comes without padding zeros, 0.5 as "0.5" and 2 as "2", where
        // std::to_string would write "0.500000". It keeps six significant digits, so the text fits
        // the array well.
        std::snprintf(value, sizeof value, "%g", set->second.value);
        out.Add("widget " + set->first + " property " + std::to_string(set->second.property) +
                " = " + value);
      }
      break;
    case JournalEntry::kCursor:
      if (const std::string* c = At(h.quorel.cursorCalls, i)) out.Add("cursor " + *c);
      break;
    case JournalEntry::kCellMark:
      // Marks on containers other than kBag give no line, nor does a null bag.
      if (const Container* bag = e.owner == kBag ? h.tessen.ContainerAt(kBag) : nullptr)
        if (const auto* m = At(bag->markCalls, i))
          out.Add("bag cell " + std::to_string(m->first) +
                  (m->second != 0 ? " locked (" + std::to_string(m->second) + ")" : " unlocked"));
      break;
    case JournalEntry::kContainerCommand:
      if (const Container* bag = e.owner == kBag ? h.tessen.ContainerAt(kBag) : nullptr)
        if (const auto* c = At(bag->commands, i))
          out.Add("bag command " + std::to_string(c->first) + ", " + std::to_string(c->second));
      break;
    case JournalEntry::kLumethEffect:
      if (const EffectCall* c = At(h.lumeth.calls, i)) out.Add("effect " + Quoted(c->name));
      break;
    case JournalEntry::kHostEffect:
      if (const EffectCall* c = At(h.effects.calls, i)) out.Add("effect " + Quoted(c->name));
      break;
    case JournalEntry::kUIEffect:
      if (const EffectHost::UICall* c = At(h.effects.uiCalls, i))
        out.Add("ui effect " + Quoted(c->name));
      break;
    case JournalEntry::kPlayerState:
      if (const std::string* s = At(h.actors.player.states.calls, i)) out.Add("player " + *s);
      break;
    case JournalEntry::kLockCheck:
      // The value is shown only if the check had a buffer and the value is not -1, the bytes
      // whenever it had a buffer. Without one the line ends after the type, as in "lock check op 2
      // type 7".
      if (const LockCheck* c = At(h.wardel.checks, i))
        out.Add("lock check op " + std::to_string(c->op) + " type " + std::to_string(c->type) +
                (c->hadBuffer && c->value != -1 ? " value " + std::to_string(c->value)
                                                : std::string()) +
                (c->hadBuffer ? ": " + HexBytes(c->bytes.data(), c->bytes.size()) : std::string()));
      break;
    case JournalEntry::kBufferSend:
      // A lockOp of -1 leaves out the bracketed part, so the line goes straight from the type to
      // the bytes.
      if (const BufferSend* b = At(h.requestBuffer.sends, i))
        out.Add("send type " + std::to_string(b->type) +
                (b->lockOp != -1 ? " (lock op " + std::to_string(b->lockOp) + ")" : std::string()) +
                ": " + HexBytes(b->bytes.data(), b->bytes.size()));
      break;
    case JournalEntry::kItemLockCheck:
      if (const int* cell = At(h.itemLocks.checks, i))
        out.Add("item lock check 1:" + std::to_string(*cell) + " -> " +
                std::to_string(h.itemLocks.answer));
      break;
    case JournalEntry::kPacket:
      if (const PacketSend* p = At(h.packets.sends, i))
        out.Add("packet type " + std::to_string(p->type) + ": " +
                HexBytes(p->bytes.data(), p->bytes.size()));
      break;
    case JournalEntry::kSkillUse:
      if (const std::string* u = At(h.skillData.useCalls, i)) out.Add("skill data " + *u);
      break;
    case JournalEntry::kEffectMove:
      if (const Lumeth::Move* m = At(h.lumeth.moves, i))
        out.Add("effect move " + std::to_string(m->handle) + " to " + std::to_string(m->x) + "," +
                std::to_string(m->y));
      break;
    case JournalEntry::kAttachment:
      if (const Attachment* a = At(h.attachments, i))
        out.Add("effect " + Quoted(a->effect) + " attached by " + a->host + " at " +
                Word(a->anchor));
      break;
    case JournalEntry::kFloatingNumber:
      if (const Oblen::FloatingNumber* f = At(h.oblen.floatingNumbers, i))
        out.Add("number " + std::to_string(f->kind) + " +" + std::to_string(f->amount) + " at " +
                std::to_string(f->x) + "," + std::to_string(f->y));
      break;
    case JournalEntry::kAutoSwitch:
      if (const RequestBuffer::AutoSwitch* a = At(h.requestBuffer.switches, i))
        out.Add("auto switch " + std::to_string(a->zero) + " " + std::to_string(a->on) + " " +
                std::to_string(a->mode));
      break;
    // Their lines are written as they happen; models and draws have lines of their own.
    case JournalEntry::kModelCall:
    case JournalEntry::kPosted:
    case JournalEntry::kLogLine:
    case JournalEntry::kUIEvent:
    case JournalEntry::kItemCreated:
    case JournalEntry::kTextDraw:
    case JournalEntry::kSpriteDraw:
    case JournalEntry::kEffectDraw:
    case JournalEntry::kImageDraw:
    case JournalEntry::kItemDraw:
    case JournalEntry::kCountDraw:
      // With no default label, a compiler that checks switches over an enum can warn of a new kind
      // that has no case here.
      break;
  }
}

// The draws of one action, from entries[from] on: texts, sprites and effect draws each a
// line, then the images, items and counts drawn in summary.
void JournalLines::ShowDraws(const std::vector<const JournalEntry*>& entries, size_t from) {
  Host& h = m_host;
  // Images are only collected in the loop, since their summary needs all of them; their lines
  // therefore follow those of texts, sprites and effects.
  std::vector<const ImageDraw*> images;
  size_t items = 0, counts = 0;
  for (size_t k = from; k < entries.size(); ++k) {
    const JournalEntry& e = *entries[k];
    const size_t i = e.index;
    switch (e.kind) {
      case JournalEntry::kTextDraw:
        if (const TextDraw* t = At(h.render.texts, i))
          m_out.Add("draw text " + Quoted(t->text) + " at " + std::to_string(t->x) + "," +
                    std::to_string(t->y));
        break;
      case JournalEntry::kSpriteDraw:
        if (const auto* s = At(h.entities.platform.draws, i))
          m_out.Add("draw sprite at " + std::to_string(s->first) + "," + std::to_string(s->second));
        break;
      case JournalEntry::kEffectDraw: {
        // Two lookups: the owner picks the effect and the index one of that effect's draws. A
        // negative owner turns into a huge size_t, which At answers with null, so no line is
        // written.
        const auto* effect = At(h.effects.uiEffects, static_cast<size_t>(e.owner));
        if (const auto* d = effect != nullptr ? At((*effect)->draws, i) : nullptr)
          m_out.Add("draw effect " + Quoted((*effect)->name) + " at " + std::to_string(d->first) +
                    "," + std::to_string(d->second));
        break;
      }
      case JournalEntry::kImageDraw:
        if (const ImageDraw* d = At(h.render.draws, i)) images.push_back(d);
        break;
      case JournalEntry::kItemDraw:
        // Items and counts are only tallied, their records never looked up, so they count even if
        // their list has been cleared.
        ++items;
        break;
      case JournalEntry::kCountDraw:
        ++counts;
        break;
      default:
        break;
    }
  }
  SummariseDraws(images, m_out);
  if (items > 0) m_out.Add("draw items x" + std::to_string(items));
  if (counts > 0) m_out.Add("draw counts x" + std::to_string(counts));
}

}  // namespace standin
}  // namespace gearloom
