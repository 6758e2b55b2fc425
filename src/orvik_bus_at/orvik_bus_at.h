// The ORVIK_BUS_AT 1.0 codec: frames, COBS, CRC and field/value payloads.
#pragma once

#include "orvik_bus_at/bus_value.h"
#include "orvik_bus_at/cobs.h"
#include "orvik_bus_at/crc16.h"
#include "orvik_bus_at/field_writer.h"
#include "orvik_bus_at/fields.h"
#include "orvik_bus_at/frame.h"
#include "orvik_bus_at/protocol.h"
#include "orvik_bus_at/stream_decoder.h"
#include "orvik_bus_at/utf8.h"
