#pragma once
// with_file_size_limit: work in a child process whose files may not grow past a limit.
#include "support/child.hpp"
