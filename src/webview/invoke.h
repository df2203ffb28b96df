// One command call from a page, as the framework hands it to plug-ins and to the program's
// invoke handler. The call is a cheap copyable value; whoever takes it answers it once, from
// any thread (the answer is carried to the main thread by the backend).
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace velto::webview {

// Settles the page's promise. Only the first answer counts; later ones are ignored.
class InvokeResolver {
 public:
  virtual ~InvokeResolver() = default;
  // result_json: compact JSON text of the command's answer.
  virtual void resolve(std::string result_json) = 0;
  // message: the error text the page's promise rejects with.
  virtual void reject(std::string message) = 0;
};

struct Invoke {
  std::string command;        // exactly as the page named it
  nlohmann::json args;        // the argument object (an object, possibly empty)
  std::string window_label;   // the calling window, "main"
  std::string webview_label;  // the calling web view, "main"
  std::shared_ptr<InvokeResolver> resolver;

  void resolve(std::string result_json) const { resolver->resolve(std::move(result_json)); }
  void reject(std::string message) const { resolver->reject(std::move(message)); }
};

// The program's handler: returns true when it took the call (and will answer it), false
// when it does not know the command; the framework then rejects with "Command {} not found".
using InvokeHandler = std::function<bool(const Invoke&)>;

}  // namespace velto::webview
