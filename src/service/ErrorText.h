#pragma once
// The text to show for any failure caught as an exception_ptr: an APIError's user-facing
// description, else the exception's own message.
#include <QString>

#include <exception>

QString errorText(std::exception_ptr error);
