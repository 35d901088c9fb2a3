// A brochure: one folder holding everything a party's InfoFile shows.
//
//   brochure.json   the manifest: names, web address, the four sections,
//                   colours, pictures, music, package and desktop ids
//   pages/*.json    a page of hand-placed lines (what the window resource
//                   holds for a page), or
//   pages/*.txt     a page written as text, laid out here into lines
//
// The brochure library reads all of it, finds every problem at once, and
// builds it into the window's resource (build.h), one file per concern:
// the manifest, a page written as text, its layout, the checks, the
// folder's files; the pack the player reads is pack.h. This header is the
// whole library for its users, the brochure tool and the tests.
#pragma once

#include "brochure/build.h"
#include "brochure/checks.h"
#include "brochure/folder.h"
#include "brochure/json_reader.h"
#include "brochure/layout.h"
#include "brochure/manifest.h"
#include "brochure/page_text.h"
#include "brochure/problem.h"
