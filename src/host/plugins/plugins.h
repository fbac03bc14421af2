// The operations of the dialog, file-system and opener modules, as the operation table
// (framework/operations.cpp) names them.
#pragma once
#include <string>

#include "framework/operations.h"

namespace quorvel {

void dialog_save(OperationEnv& env, const Call& call, Reply reply);
void dialog_open(OperationEnv& env, const Call& call, Reply reply);

void fs_write_file(OperationEnv& env, const Call& call, Reply reply);
void fs_write_folder(OperationEnv& env, const Call& call, Reply reply);
void fs_read_text_file(OperationEnv& env, const Call& call, Reply reply);

void opener_open_url(OperationEnv& env, const Call& call, Reply reply);

// The longest address the opener hands on: the system starts the browser with the address as
// one command-line argument, which Linux caps at 128 KiB with its terminating zero.
constexpr size_t kMaxOpenerAddress = 128 * 1024 - 1;

// Whether the opener may open `url`: at most kMaxOpenerAddress bytes, matching the pattern in
// full.
bool opener_allows(const std::string& pattern, const std::string& url);

}  // namespace quorvel
