// Arithmetic on script values, as Lua's operators on value userdata use it: the left operand's type decides
// which combinations exist; every other combination gives NOTSET.
#pragma once

#include "command/ScriptResult.h"

SRESULT operator+(const SRESULT& a, const SRESULT& b);
SRESULT operator-(const SRESULT& a, const SRESULT& b);
SRESULT operator*(const SRESULT& a, const SRESULT& b);
SRESULT operator/(const SRESULT& a, const SRESULT& b);
SRESULT operator%(const SRESULT& a, const SRESULT& b);
SRESULT operator^(const SRESULT& a, const SRESULT& b);
