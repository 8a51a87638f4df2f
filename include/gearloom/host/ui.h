// The host's user interface ("Quorel"): widgets, the script-table object, hook kinds and the
// records the host hands to hook callbacks, and the widget property record.
//
// What the host promises, for every operation below unless its comment says otherwise:
// - Calls are made, and callbacks come, on the host's game thread only; nothing here is
//   safe to call from another thread, and the library starts none.
// - A hook record and the widget passed with it are the host's, valid during the callback
//   only. A widget from FindWidget is the host's; it is used within the call that found it.
// - Texts and formats passed in are read during the call; a format is the caller's own,
//   never a text from a script or the server.
// - Null means "none" (no such widget); an int result of a hook callback is 1 when the
//   callback handled the record (the host then skips its own handling), else 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "gearloom/detail/bytes.h"
#include "gearloom/kernel.h"

namespace gearloom {

class IWidget;

// Hook kinds: protocol values shared with the host.
enum HookKind : int {
  kHookCursorQuery = 1,
  kHookCellStateQuery = 10,
  kHookCellClick = 13,
  kHookCell14 = 14,
  kHookCellUse = 15,
  kHookCellDrop = 16,
  kHookCellDraw = 17,
  kHookCellMouseEnter = 18,
  kHookCellMouseLeave = 19,
  kHookWidgetFrameDraw = 22,
  kHookListRowLayout = 26,
  kHookListRowPath = 27,
  kHookCellTooltip = 31,
  kHookMessageBoxClosed = 33,
  kHookKind35 = 35,
  kHookCancelModeQuery = 36,
};

// A hook callback: the record (host memory, valid during the call) and, for kinds 22, 26 and
// 27, the widget (null for the others). 1 = handled, 0 = the host goes on with its own.
using UIHook = int (*)(void* record, IWidget* widget);

// The do-nothing callback, for kinds the host must see registered.
int DefaultUIHook(void* record, IWidget* widget);

// Screen rectangle of a widget, in pixels.
struct WidgetRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
};

// The record passed to a widget's property operations.
struct WidgetProperty {
  int32_t property = 10;
  int32_t index = 0;  // the addressed part of the widget (a row), else 0
  double value = -1.0;
  std::string text;

  WidgetProperty() = default;
  explicit WidgetProperty(double v) : property(53), value(v) {}
};

class IWidget {
 public:
  virtual int SetProperty(WidgetProperty& property) = 0;  // applies property.property
  virtual int GetProperty(WidgetProperty& property) = 0;  // fills value/text of property.property
  virtual void GetWidgetRect(WidgetRect* rect) = 0;       // the widget's screen rectangle
  virtual int GetWidgetId() = 0;                          // the widget's number (1031, ...)

 protected:
  ~IWidget() = default;
};

// The host's script-table object.
class ILuaTable {
 public:
  // Sets key = value on the table at stack index `index` (the modules pass -1, the top).
  virtual void SetField(lua_State* L, const char* key, int value, int index) = 0;

 protected:
  ~ILuaTable() = default;
};

class IQuorel : public IModule {
 public:
  // The widget at a path, or null; the caller tests it before every property call.
  virtual IWidget* FindWidget(const char* path) = 0;
  // Formats the values with format and hands the text to the scripts' handler of event id.
  virtual void FireUIEvent(int id, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      = 0;
  // The callback is called for that kind (limited to container or widget `filter`, 0 = any)
  // until UnregisterUIHooks(moduleId).
  virtual void RegisterUIHook(int kind, UIHook callback, int moduleId, int filter, Param a, Param b,
                              Param c) = 0;
  // Drops every hook registered under moduleId.
  virtual void UnregisterUIHooks(int moduleId) = 0;
  virtual void SetCursor(const char* name) = 0;  // shows that cursor
  virtual void RestoreCursor() = 0;              // back to the normal cursor
  // The scripts can call `function` by `name` (a global of the host's script state).
  virtual void RegisterLuaFunction(const char* name, lua_CFunction function, int moduleId) = 0;
  virtual ILuaTable* GetLuaTable() = 0;  // the host's script-table object
  // Sets the cursor from inside a CursorQuery hook, where SetCursor is not used.
  virtual void SetHookCursor(const char* name) = 0;
  // Returns at once; the answer arrives through MessageBoxClosed with boxId.
  virtual void ShowMessageBox(const char* text, const char* caption, int style, Param value,
                              int boxId, Param a, Param b, Param c, const char* title) = 0;
};

// Title text every module passes to ShowMessageBox.
inline constexpr const char kMessageBoxTitle[] = "Check Message";

// Views of the hook records: typed little-endian fields at fixed byte offsets, each named
// once in its view (the stand-in builds the records from the same names).
// A view over a null record is null (`valid()` false); accessors on it are never called.
class HookRecordView {
 public:
  explicit HookRecordView(void* record) : m_p(static_cast<uint8_t*>(record)) {}
  bool valid() const { return m_p != nullptr; }
  uint8_t* data() const { return m_p; }

 protected:
  int32_t I32(size_t offset) const {
    return static_cast<int32_t>(detail::LoadLittleEndian(m_p + offset, 4));
  }
  void SetI32(size_t offset, int32_t v) const {
    detail::StoreLittleEndian(m_p + offset, static_cast<uint32_t>(v), 4);
  }
  uint8_t U8(size_t offset) const { return m_p[offset]; }
  void SetU8(size_t offset, uint8_t v) const { m_p[offset] = v; }

 private:
  uint8_t* m_p;
};

// Kinds 10, 13, 14, 15, 18, 19 and 31.
class HookCellRecord : public HookRecordView {
 public:
  using HookRecordView::HookRecordView;
  static constexpr size_t kContainer = 0;  // s32
  static constexpr size_t kCell = 4;       // s32
  static constexpr size_t kX = 16;         // s32, kind 31
  static constexpr size_t kY = 20;         // s32, kind 31
  static constexpr size_t kFlag24 = 24;    // u8 flags, kind 10
  static constexpr size_t kFlag25 = 25;
  static constexpr size_t kFlag26 = 26;
  static constexpr size_t kFlag28 = 28;
  static constexpr size_t kTextOffset = 28;
  static constexpr size_t kTextBytes = 4096;
  static constexpr size_t kTooltipBytes = kTextOffset + kTextBytes;  // a kind-31 record
  static constexpr size_t kStateBytes = 29;                          // a kind-10 record

  int32_t container() const { return I32(kContainer); }
  int32_t cell() const { return I32(kCell); }
  // Kind 10: the four state flags the callback writes.
  uint8_t flag24() const { return U8(kFlag24); }
  uint8_t flag25() const { return U8(kFlag25); }
  uint8_t flag26() const { return U8(kFlag26); }
  uint8_t flag28() const { return U8(kFlag28); }
  void set_flag24(uint8_t v) const { SetU8(kFlag24, v); }
  void set_flag25(uint8_t v) const { SetU8(kFlag25, v); }
  void set_flag26(uint8_t v) const { SetU8(kFlag26, v); }
  void set_flag28(uint8_t v) const { SetU8(kFlag28, v); }
  // Kind 31: the cursor position and the tooltip buffer.
  int32_t x() const { return I32(kX); }
  int32_t y() const { return I32(kY); }
  void set_x(int32_t v) const { SetI32(kX, v); }
  void set_y(int32_t v) const { SetI32(kY, v); }
  char* text() const { return reinterpret_cast<char*>(data() + kTextOffset); }
  // Copies at most `limit` characters (never more than 4095) and terminates the text.
  void SetText(const char* source, size_t limit = kTextBytes - 1) const;
};

// Kind 16.
class HookDropRecord : public HookRecordView {
 public:
  using HookRecordView::HookRecordView;
  static constexpr size_t kSourceContainer = 0;   // s32
  static constexpr size_t kSourceCell = 4;        // s32
  static constexpr size_t kTargetContainer = 16;  // s32
  static constexpr size_t kTargetCell = 20;       // s32
  static constexpr size_t kBytes = 24;
  int32_t sourceContainer() const { return I32(kSourceContainer); }
  int32_t sourceCell() const { return I32(kSourceCell); }
  int32_t targetContainer() const { return I32(kTargetContainer); }
  int32_t targetCell() const { return I32(kTargetCell); }
};

// Kind 17: the cell's screen rectangle and its container cell; passed whole to DrawItem and
// DrawCount.
class HookDrawRecord : public HookRecordView {
 public:
  using HookRecordView::HookRecordView;
  static constexpr size_t kX = 0;           // s32
  static constexpr size_t kY = 4;           // s32
  static constexpr size_t kWidth = 8;       // s32
  static constexpr size_t kHeight = 12;     // s32
  static constexpr size_t kContainer = 16;  // s32
  static constexpr size_t kCell = 20;       // s32
  static constexpr size_t kFlags = 36;      // u8
  static constexpr size_t kBytes = 40;
  int32_t x() const { return I32(kX); }
  int32_t y() const { return I32(kY); }
  int32_t width() const { return I32(kWidth); }
  int32_t height() const { return I32(kHeight); }
  int32_t container() const { return I32(kContainer); }
  int32_t cell() const { return I32(kCell); }
  uint8_t flags() const { return U8(kFlags); }
};

// Kind 33.
class HookMessageBoxRecord : public HookRecordView {
 public:
  using HookRecordView::HookRecordView;
  static constexpr size_t kStyle = 0;   // s32
  static constexpr size_t kButton = 4;  // s32
  static constexpr size_t kBoxId = 8;   // s32
  static constexpr size_t kBytes = 12;
  int32_t style() const { return I32(kStyle); }
  int32_t button() const { return I32(kButton); }  // 1 = the first button (OK or yes)
  int32_t boxId() const { return I32(kBoxId); }
};

// Kind 1.
class HookCursorRecord : public HookRecordView {
 public:
  using HookRecordView::HookRecordView;
  static constexpr size_t kSupplied = 0;  // u8
  static constexpr size_t kBytes = 1;
  uint8_t supplied() const { return U8(kSupplied); }
  void set_supplied(uint8_t v) const { SetU8(kSupplied, v); }
};

// Kind 36.
class HookFlagRecord : public HookRecordView {
 public:
  using HookRecordView::HookRecordView;
  static constexpr size_t kFlag = 0;  // s32
  static constexpr size_t kBytes = 4;
  int32_t flag() const { return I32(kFlag); }
  void set_flag(int32_t v) const { SetI32(kFlag, v); }
};

// Kind 35.
class HookStageRecord : public HookRecordView {
 public:
  using HookRecordView::HookRecordView;
  static constexpr size_t kStage = 0;  // s32
  static constexpr size_t kValue = 4;  // s32
  static constexpr size_t kBytes = 8;
  int32_t stage() const { return I32(kStage); }
  int32_t value() const { return I32(kValue); }
};

// Kind 22: the widget number; the widget itself is the callback's second argument.
class HookWidgetRecord : public HookRecordView {
 public:
  using HookRecordView::HookRecordView;
  static constexpr size_t kWidget = 0;  // s32
  static constexpr size_t kBytes = 4;
  int32_t widget() const { return I32(kWidget); }
};

// Kinds 26 and 27: the row id going in; the rest belongs to the capability list.
class HookListRowRecord : public HookRecordView {
 public:
  using HookRecordView::HookRecordView;
  static constexpr size_t kRowId = 0;  // s32
  int32_t rowId() const { return I32(kRowId); }
};

// Kind 26, 56 bytes: 0 s32 row id (in) | 4 s32 x | 8 s32 y | 12 s32 width | 16 s32 height |
// 20 s32 child count | 24 eight s32 child row ids.
class HookRowLayoutRecord : public HookListRowRecord {
 public:
  using HookListRowRecord::HookListRowRecord;
  static constexpr size_t kX = 4;
  static constexpr size_t kY = 8;
  static constexpr size_t kWidth = 12;
  static constexpr size_t kHeight = 16;
  static constexpr size_t kChildCount = 20;
  static constexpr size_t kChildren = 24;
  static constexpr size_t kMaxChildren = 8;
  static constexpr size_t kBytes = kChildren + 4 * kMaxChildren;
  int32_t x() const { return I32(kX); }
  int32_t y() const { return I32(kY); }
  int32_t width() const { return I32(kWidth); }
  int32_t height() const { return I32(kHeight); }
  int32_t childCount() const { return I32(kChildCount); }
  int32_t child(size_t i) const { return i < kMaxChildren ? I32(kChildren + 4 * i) : 0; }
  void set_rect(int32_t x, int32_t y, int32_t width, int32_t height) const {
    SetI32(kX, x);
    SetI32(kY, y);
    SetI32(kWidth, width);
    SetI32(kHeight, height);
  }
  void set_childCount(int32_t n) const { SetI32(kChildCount, n); }
  void set_child(size_t i, int32_t id) const {
    if (i < kMaxChildren) SetI32(kChildren + 4 * i, id);
  }
};

// Kind 27, 264 bytes: 0 s32 row id (in) | 4 s32 count | 8 sixty-four s32 row ids, the row's
// own first, up to the root, then -1.
class HookRowPathRecord : public HookListRowRecord {
 public:
  using HookListRowRecord::HookListRowRecord;
  static constexpr size_t kCount = 4;
  static constexpr size_t kIds = 8;
  static constexpr size_t kMaxIds = 64;
  static constexpr size_t kBytes = kIds + 4 * kMaxIds;
  int32_t count() const { return I32(kCount); }
  int32_t id(size_t i) const { return i < kMaxIds ? I32(kIds + 4 * i) : 0; }
  void set_count(int32_t n) const { SetI32(kCount, n); }
  void set_id(size_t i, int32_t v) const {
    if (i < kMaxIds) SetI32(kIds + 4 * i, v);
  }
};

inline void HookCellRecord::SetText(const char* source, size_t limit) const {
  if (limit > kTextBytes - 1) limit = kTextBytes - 1;
  const size_t n = source != nullptr ? strnlen(source, limit) : 0;  // never reads past limit
  char* out = text();
  if (n > 0) std::memcpy(out, source, n);
  out[n] = '\0';
}

}  // namespace gearloom
