// What the engine of the contest tool needs from its windows: message boxes,
// progress with cancel, and the translation of its German texts. The windows
// implement these interfaces; tests answer them with small objects of their own.
#pragma once
#include <string>

namespace hm {

enum class MessageIcon { None, Information, Error };
enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

// One message box request: the text and caption are already translated and
// filled in.
struct MessageBox {
  std::string text;
  std::string caption;
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::None;
  bool centred = false;
};

// Shows message boxes. Show returns the button the user chose.
class ToolMessages {
 public:
  virtual ~ToolMessages() = default;
  virtual MessageAnswer Show(const MessageBox &box) = 0;
};

// Answers every box with OK and shows nothing.
class SilentMessages : public ToolMessages {
 public:
  MessageAnswer Show(const MessageBox &) override { return MessageAnswer::Ok; }
};

// Progress of the thinning and the optimisation: two gauges, A (the fine
// steps) and B (one step per point), and a cancel request.
class ContestProgress {
 public:
  virtual ~ContestProgress() = default;
  // Sets the ranges of the two gauges before the work starts; a range of 0
  // leaves that gauge as it is.
  virtual void SetRanges(int rangeA, int rangeB) {}
  // For each gauge, -1 sets it to 0 and any other value adds to it; the
  // window then lets pending events run.
  virtual void ProgressCallback(int stepA, int stepB) {}
  // True once the user asked to stop; the work then ends at its next step
  // and leaves no result.
  virtual bool Cancelled() const { return false; }
};

// The German text looked up in the translation catalogue; the text itself
// when the catalogue has no translation (or none is loaded).
std::string Tr(const char *german);

// Marks a German text that is translated where it is shown rather than
// where it stands (a table entry, a constant), so that the catalogue's
// check finds it as a key all the same. Returns the text.
constexpr const char *TrLater(const char *german) { return german; }

}  // namespace hm
