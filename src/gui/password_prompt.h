#pragma once
// The window's answer when a CUPS server asks for a password: a dialog, never a prompt on a
// terminal nobody watches.
#include <QWidget>
#include <optional>
#include <string>

#include "port/credentials.h"

namespace tavelin {

class WindowPasswordPrompt final : public CredentialsPrompt {
  public:
    explicit WindowPasswordPrompt(QWidget* parent) : parent_(parent) {}
    // Asked on the window's thread; a sending thread waits for the answer there.
    std::optional<std::string> AskPassword(const std::string& host, const std::string& queue,
                                           const std::string& user) override;

  private:
    QWidget* parent_;
};

}  // namespace tavelin
