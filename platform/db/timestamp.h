#pragma once

#include <ibase.h>

#include "platform/db/value.h"

namespace ledra::db {

// Dates and times in the form the database sends them, decoded by
// arithmetic: a date counts days from 17 November 1858 (proleptic
// Gregorian calendar), a time ten-thousandths of a second from midnight.
// Same results as the client library's decodeDate and decodeTime, without a
// call through its interfaces for every field read.
DateTime decodeTimestamp(ISC_DATE date, ISC_TIME time) noexcept;

}  // namespace ledra::db
