// The dispatch reference: each of the seventeen modules' event maps written as a hand-made
// switch over its own {event, sub} pairs, behind a virtual call as the host reaches a module
// (through the listener, the module object's second interface),
// with the checks the library's path makes (a null record; a module not started takes
// nothing). A row's handler counts the event; the MouseMoved rows do the work the modules'
// handlers must: the carry-cursor modules answer at once while nothing is carried, and so
// does the item tool module with neither split mode nor tool, comparing the host's state name
// otherwise.
#pragma once

#include <cstring>

#include "gearloom/kernel.h"

namespace gearloom {
namespace bench {

// Takes an event record through one virtual call and turns its {event, sub} pair into a counted
// handling, a cursor move or nothing. Each concrete class below derives from this one and
// overrides OnEvent with nested switches, outer on event and inner on sub. Matched rows go to the
// class's own Handle, which raises the shared handled count; the {501, 505} rows go through the
// MouseState fields instead. A caller that holds only this base can read started and handled but
// not the mouse fields.
class SwitchListener {
 public:
  virtual ~SwitchListener() = default;
  // The result does not tell a handled event from an ignored one: Handle returns 0, and so does
  // every row that does not match. Only a mouse row that reaches MoveCarryCursor can return
  // something else, so look at handled to see whether a row ran.
  virtual int OnEvent(ModuleEvent* e) = 0;

  // OnEvent reads this flag but does not set it, not even on {2, 1}. While it is false each event
  // returns 0 before the switch and handled stays as it was.
  bool started = true;
  // Raised by one for each event that reaches Handle. It is not reset here, so a measurement over
  // a span has to compare two readings.
  long handled = 0;
};

// A hand-written module is the host's module object first and its listener second, as every
// module is: the host's call reaches the listener through its second base.
class ModuleSide {
 public:
  // A virtual function here gives this base its own virtual table pointer, so with the common ABIs
  // it takes the front of the object and the listener sits behind it. Without one, the polymorphic
  // listener could be laid out first and the call would no longer need its pointer adjusted.
  virtual ~ModuleSide() = default;
  virtual int Id() { return id; }
  int id = 0;
};

// The host's state name, asked of the module manager the kernel gives, each behind a virtual
// call as the host's are.
class StateNames {
 public:
  virtual ~StateNames() = default;
  // May return null, and OtherSwitch checks for that. The text is compared during the same event
  // and not kept, so it has to stay valid only that long.
  virtual const char* StateName() = 0;
};
class ManagerSource {
 public:
  virtual ~ManagerSource() = default;
  // May return null, which OtherSwitch treats as no state name. The caller does not delete the
  // result.
  virtual StateNames* Manager() = 0;
};

// A move the cursor rule must look at: kept out of line, as the library's is.
int MoveCarryCursor(SwitchListener* l, const ModuleEvent& e);

// What a module answering MouseMoved keeps.
struct MouseState {
  // With originSet true, false here makes the three carry-cursor rows return 0 at once.
  // OtherSwitch reads it too, but there it only lets the event through to the state name check.
  bool carrying = false;
  // The early exit needs this to be true as well: with carrying false and originSet false, a move
  // still goes to MoveCarryCursor. OtherSwitch does not read it.
  bool originSet = true;
  // Read by OtherSwitch alone, where it both opens the mouse row and decides whether
  // MoveCarryCursor is called.
  bool splitOn = false;
  // Borrowed, not owned: whoever sets it keeps the object alive while events arrive. Left null,
  // OtherSwitch finds no state name and returns 0 for each move, even with splitOn set.
  ManagerSource* kernel = nullptr;
  // Compared by content with strcmp, so case and length matter. It must not be null, since only
  // the other operand is checked first.
  const char* gameState = "GameRunning";
};

// The order of the bases matters: a call through SwitchListener* has to adjust the pointer back to
// the whole object before OnEvent runs. Swapping the two bases would take that step out of what is
// measured.
class AttrMergeSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    // The null test must stand first, because the switch below reads through e. The test of
    // started comes before any row, so a stopped listener counts nothing.
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            // Gives the same result as the default, but stands as a row of its own. For example,
            // {2, 1} leaves handled alone while {2, 4} raises it by one.
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 3100:
        // Of event 3100 this class takes subs 9, 7 and 5, so {3100, 7} is counted and {3100, 8} is
        // not.
        switch (e->sub) {
          case 9:
            return Handle();
          case 7:
            return Handle();
          case 5:
            return Handle();
          default:
            return 0;
        }
      case 3300:
        return e->sub == 20 ? Handle() : 0;
      case 2700:
        return e->sub == 22 ? Handle() : 0;
      case 2600:
        return e->sub == 1301 ? Handle() : 0;
      case 3900:
        return e->sub == 2 ? Handle() : 0;
      default:
        return 0;
    }
  }

 private:
  // The comma operator raises the count first and then yields 0, so a row can count and return in
  // a single statement. It is not virtual, so the one virtual step in a counted event is OnEvent
  // itself.
  int Handle() { return ++handled, 0; }
};

class AttrRepairSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 3100:
        return e->sub == 9 ? Handle() : 0;
      case 2700:
        return e->sub == 22 ? Handle() : 0;
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

// MouseState comes third, so the listener stays the second base as in the classes without a mouse
// row. Its fields are set on the concrete object, since a SwitchListener* does not show them.
class BesetSwitch final : public ModuleSide, public SwitchListener, public MouseState {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 2700:
        return e->sub == 22 ? Handle() : 0;
      case 501:
        // With the defaults (carrying false, originSet true) the second test holds and the move
        // ends here after reading two flags. Setting carrying to true, or originSet to false, lets
        // {501, 505} through.
        if (e->sub != 505 || (!carrying && originSet)) return 0;
        // Passing this converts it to the listener base, which lets one function serve all the
        // classes with a mouse row. Its result is returned unchanged, and this row does not call
        // Handle.
        return MoveCarryCursor(this, *e);
      case 3300:
        switch (e->sub) {
          case 12:
            return Handle();
          case 17:
            return Handle();
          case 18:
            return Handle();
          case 19:
            return Handle();
          default:
            return 0;
        }
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

class CardComposeSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 2700:
        return e->sub == 22 ? Handle() : 0;
      case 3300:
        return e->sub == 12 ? Handle() : 0;
      case 5400:
        return e->sub == 2 ? Handle() : 0;
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

// Takes the same rows as CardComposeSwitch and {3100, 9} besides.
class CardDecomposeSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 2700:
        return e->sub == 22 ? Handle() : 0;
      case 3300:
        return e->sub == 12 ? Handle() : 0;
      case 3100:
        return e->sub == 9 ? Handle() : 0;
      case 5400:
        return e->sub == 2 ? Handle() : 0;
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

// Takes the same four subs of 3300 as BesetSwitch but has no mouse row, so {501, 505} falls to the
// outer default and returns 0.
class EmbroiderSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 3100:
        return e->sub == 9 ? Handle() : 0;
      case 2700:
        return e->sub == 22 ? Handle() : 0;
      case 3300:
        switch (e->sub) {
          case 12:
            return Handle();
          case 17:
            return Handle();
          case 18:
            return Handle();
          case 19:
            return Handle();
          default:
            return 0;
        }
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

// One of the two shortest maps, with ReputationSwitch: only {2, 4} and {2700, 22} are counted.
class ExchangeSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 2700:
        return e->sub == 22 ? Handle() : 0;
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

class GodBlessCastSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 3100:
        // Sub 8 is counted here but not in AttrMergeSwitch, which shares the other three subs of
        // 3100.
        switch (e->sub) {
          case 9:
            return Handle();
          case 5:
            return Handle();
          case 8:
            return Handle();
          case 7:
            return Handle();
          default:
            return 0;
        }
      case 3300:
        return e->sub == 20 ? Handle() : 0;
      case 2700:
        return e->sub == 22 ? Handle() : 0;
      case 2600:
        return e->sub == 1301 ? Handle() : 0;
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

// Has the mouse rule and the 3300 rows of BesetSwitch but no 2700 row, so {2700, 22} is ignored
// here.
class LockSwitch final : public ModuleSide, public SwitchListener, public MouseState {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 501:
        if (e->sub != 505 || (!carrying && originSet)) return 0;
        return MoveCarryCursor(this, *e);
      case 3300:
        switch (e->sub) {
          case 12:
            return Handle();
          case 17:
            return Handle();
          case 18:
            return Handle();
          case 19:
            return Handle();
          default:
            return 0;
        }
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

class OtherSwitch final : public ModuleSide, public SwitchListener, public MouseState {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 501:
        // Both flags must be false for the quick exit. Either one alone leads on to the state name
        // comparison, which costs up to two virtual calls and a strcmp.
        if (e->sub != 505 || (!splitOn && !carrying)) return 0;
        {
          StateNames* manager = kernel != nullptr ? kernel->Manager() : nullptr;
          // A null at any step of this chain becomes a null state, so the virtual calls are made
          // only on objects that exist.
          const char* state = manager != nullptr ? manager->StateName() : nullptr;
          // Null is tested first because strcmp must not be given it. With the default gameState,
          // "GameRunning" goes on and any other name ends the move with 0.
          if (state == nullptr || std::strcmp(state, gameState) != 0) return 0;
        }
        // When only carrying is set, the name has been compared but the move still returns 0. For
        // example, splitOn false and carrying true in state "GameRunning" does the comparison and
        // does not call MoveCarryCursor.
        return splitOn ? MoveCarryCursor(this, *e) : 0;
      case 3100:
        return e->sub == 2 ? Handle() : 0;
      case 2600:
        return e->sub == 1153 ? Handle() : 0;
      case 3300:
        switch (e->sub) {
          case 17:
            return Handle();
          case 18:
            return Handle();
          case 19:
            return Handle();
          default:
            return 0;
        }
      case 3900:
        return e->sub == 2 ? Handle() : 0;
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

class RefineSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 2700:
        switch (e->sub) {
          case 22:
            return Handle();
          case 8:
            return Handle();
          default:
            return 0;
        }
      case 3300:
        return e->sub == 12 ? Handle() : 0;
      // Subs 5, 7, 8 and 21 are counted, but not 9, which several other classes take from the same
      // event.
      case 3100:
        switch (e->sub) {
          case 5:
            return Handle();
          case 7:
            return Handle();
          case 8:
            return Handle();
          case 21:
            return Handle();
          default:
            return 0;
        }
      case 5400:
        switch (e->sub) {
          case 2:
            return Handle();
          case 4:
            return Handle();
          default:
            return 0;
        }
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

// Each row here is also in AttrMergeSwitch, which takes subs 7 and 5 of 3100 and {3900, 2} as
// well.
class SplitSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 3100:
        return e->sub == 9 ? Handle() : 0;
      case 3300:
        return e->sub == 20 ? Handle() : 0;
      case 2700:
        return e->sub == 22 ? Handle() : 0;
      case 2600:
        return e->sub == 1301 ? Handle() : 0;
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

class SuitSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      // Takes three subs of 2700, so {2700, 3} is counted here and in no other class.
      case 2700:
        switch (e->sub) {
          case 8:
            return Handle();
          case 3:
            return Handle();
          case 22:
            return Handle();
          default:
            return 0;
        }
      case 3500:
        return e->sub == 103 ? Handle() : 0;
      case 4700:
        return e->sub == 2 ? Handle() : 0;
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

// The widest map of the set, and one without a 2700 row. Most of its rows are subs of a single
// event, 5200.
class CapabilitySwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 2600:
        return e->sub == 1132 ? Handle() : 0;
      case 4100:
        return e->sub == 7 ? Handle() : 0;
      case 3300:
        switch (e->sub) {
          case 13:
            return Handle();
          // The number 3300 is both the event and one of its subs here: {3300, 3300} is counted,
          // while {3300, 12} returns 0.
          case 3300:
            return Handle();
          case 14:
            return Handle();
          default:
            return 0;
        }
      case 5200:
        // The labels are distinct and each one returns, so their order does not change the result.
        // The accepted subs have gaps: {5200, 6} and {5200, 8} are counted, {5200, 7} falls to the
        // default.
        switch (e->sub) {
          case 2:
            return Handle();
          case 3:
            return Handle();
          case 5:
            return Handle();
          case 6:
            return Handle();
          case 28:
            return Handle();
          case 8:
            return Handle();
          case 9:
            return Handle();
          case 10:
            return Handle();
          case 13:
            return Handle();
          case 14:
            return Handle();
          case 15:
            return Handle();
          case 18:
            return Handle();
          case 24:
            return Handle();
          case 19:
            return Handle();
          default:
            return 0;
        }
      case 5600:
        return e->sub == 2 ? Handle() : 0;
      case 5100:
        switch (e->sub) {
          case 4:
            return Handle();
          case 5:
            return Handle();
          default:
            return 0;
        }
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

class ReservoirSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      // Sub 22, which many of the other classes take from 2700, is not in this map; only 121 and
      // 15 are counted.
      case 2700:
        switch (e->sub) {
          case 121:
            return Handle();
          case 15:
            return Handle();
          default:
            return 0;
        }
      case 3300:
        return e->sub == 27 ? Handle() : 0;
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

class ReputationSwitch final : public ModuleSide, public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 2700:
        // Only sub 15 counts, so {2700, 22} returns 0 and leaves handled unchanged.
        return e->sub == 15 ? Handle() : 0;
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

class StoneSplitSwitch final : public ModuleSide, public SwitchListener, public MouseState {
 public:
  int OnEvent(ModuleEvent* e) override {
    if (e == nullptr || !started) return 0;
    switch (e->event) {
      case 2:
        switch (e->sub) {
          case 1:
            return 0;  // started already
          case 4:
            return Handle();
          default:
            return 0;
        }
      case 2700:
        return e->sub == 22 ? Handle() : 0;
      case 501:
        // The same gate as in BesetSwitch and LockSwitch: a change to the rule has to be made in
        // all three, or their mouse rows stop doing equal work.
        if (e->sub != 505 || (!carrying && originSet)) return 0;
        return MoveCarryCursor(this, *e);
      case 3300:
        // Takes 17, 18 and 19 but not 12, which BesetSwitch and LockSwitch also count.
        switch (e->sub) {
          case 17:
            return Handle();
          case 18:
            return Handle();
          case 19:
            return Handle();
          default:
            return 0;
        }
      default:
        return 0;
    }
  }

 private:
  int Handle() { return ++handled, 0; }
};

}  // namespace bench
}  // namespace gearloom
