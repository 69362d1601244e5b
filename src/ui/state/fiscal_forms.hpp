#pragma once
// The shop's and the customers' fiscal data while they are typed.

namespace tavolinex {

struct FiscalForms {};

}  // namespace tavolinex
