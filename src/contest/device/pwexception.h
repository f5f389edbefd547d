// The exceptions of the contest tool's device layer: pw_exception for the
// serial channel, pw_gps_exception for protocol and data errors of a device.
#pragma once
#include <exception>
#include <string>

namespace hm {

class pw_exception : public std::exception {
 public:
  // `code`: negative an error, positive a condition that callers may take as
  // the end of data, -1 no code. `systemError` is the errno of the failed
  // system call (0: none); its message is kept for Print.
  pw_exception(int code, std::string text, int systemError = 0);
  ~pw_exception() override = default;

  const char *what() const noexcept override { return text_.c_str(); }
  // Replaces the text (cut to its longest length).
  virtual void SetText(std::string text);
  // Writes the exception, with `details` when given, to the error stream.
  virtual void Print(const char *details = nullptr) const;
  // True for a negative code.
  virtual bool IsError() const { return code_ < 0; }

  int Code() const { return code_; }
  bool SystemFlag() const { return systemError_ != 0; }
  int SystemError() const { return systemError_; }
  const std::string &Text() const { return text_; }
  // The operating system's text for the system error; empty without one.
  const std::string &SystemMessage() const { return systemMessage_; }

 protected:
  pw_exception(int code, std::string text, int systemError, std::size_t maxText);

  int code_;
  int systemError_;
  std::size_t maxText_;
  std::string text_;
  std::string systemMessage_;
};

class pw_gps_exception : public pw_exception {
 public:
  pw_gps_exception(int code, std::string text, int systemError = 0);
  // Codes 1 to 4 are printed with their fixed explanation.
  void Print(const char *details = nullptr) const override;
  // The fixed explanation of codes 1 to 4; empty for any other code.
  static const char *Explanation(int code);
};

// A printf-style text for the exceptions' messages ("%d", "%s", "%f", "%02x").
std::string FormatText(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace hm
