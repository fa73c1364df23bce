-- The script API as a script author uses it, run by the program on an open
-- termbase (the first section in its section window). Prints
-- "HEADWORD <headword>" for every entry, "PASS <check>" or
-- "FAIL <check>: <why>" for each check and "DONE <failures>" at the end.
local doc = tApp():GetCurrentDoc()
local cs = tFrameWindow():GetSelectedSectionWindow()
local sec = doc:GetSection(0)
local failures = 0

local function check(name, f)
  local ok, err = pcall(f)
  if ok then
    print('PASS ' .. name)
  else
    failures = failures + 1
    print('FAIL ' .. name .. ': ' .. tostring(err))
  end
end

local function eq(got, want, what)
  if got ~= want then
    error((what or 'value') .. ': expected ' .. tostring(want) .. ', got ' .. tostring(got), 2)
  end
end

-- The list as the window shows it: each row's value and entry.
local function rows()
  local r = {}
  for i = 0, cs:GetNumLemmaListEntries() - 1 do
    r[#r + 1] = {val = cs:GetEntryVal(i), entry = cs:GetLemmaListEntry(i)}
  end
  return r
end

-- The first row of the entry: its index (from 0) and value.
local function rowOf(entry)
  for i, r in ipairs(rows()) do
    if r.entry == entry then return i - 1, r.val end
  end
end

-- The values of all the entry's rows (a concept with synonyms has a row
-- for each).
local function valuesOf(entry)
  local v = {}
  for _, r in ipairs(rows()) do
    if r.entry == entry then v[r.val] = true end
  end
  return v
end

local function sorted(list)
  for i = 2, #list do
    if list[i - 1].val:lower() > list[i].val:lower() then return false end
  end
  return true
end

-- The term node an entry lists under, and its term attribute.
local function termOf(entry)
  for i = 0, entry:GetNumChildren() - 1 do
    local c = entry:GetChild(i)
    local a = c:GetElement() and c:GetElement():FindAttributeByName('Term')
    if a and c:GetAttributeS(a) == entry:GetLemmaSign() then return c, a end
  end
end

check('headwords are the ones the list shows', function()
  for i = 0, sec:GetNumEntries() - 1 do
    local e = sec:GetEntry(i)
    assert(valuesOf(e)[e:GetLemmaSign()], 'the headword ' .. e:GetLemmaSign() .. ' is a row of its entry')
    print('HEADWORD ' .. e:GetLemmaSign())
  end
  assert(sorted(rows()), 'the list is in order')
end)

check('counts, IDs and indexes are integers', function()
  local e = sec:GetEntry(1)
  for _, v in ipairs({doc:GetNumSections(), sec:GetNumEntries(), e:GetID(), e:FindOurIndex(),
                      cs:GetNumLemmaListEntries(), e:GetChildren():size(), NODE_ENTRY, e:GetClassType()}) do
    eq(math.type(v), 'integer')
  end
  eq(tostring(doc:GetNumSections()), '1')
  assert(not tostring(sec:GetNumEntries()):find('.', 1, true), 'a count prints without a fraction')
end)

check('a changed term is the new headword in its sorted place', function()
  local e = rows()[1].entry
  local old = e:GetLemmaSign()
  local stored = e:GetAttributeSByID(1)
  local node, attr = termOf(e)
  assert(node, 'the term node of ' .. old)
  local new = 'zz ' .. old
  node:SetAttributeS(attr, new)
  eq(e:GetLemmaSign(), new, 'headword')
  local list = rows()
  eq(list[#list].entry, e, 'entry of the last row')
  eq(list[#list].val, new, 'value of the last row')
  assert(sorted(list), 'the list is in order')
  -- A headword the document stores as the first term follows the term.
  eq(e:GetAttributeSByID(1), stored == old and new or stored, 'stored headword')
  assert(e:HasChanged(), 'the entry is marked changed')
end)

check('an entry added by the new-entry command and by the node calls lists under its term', function()
  cs:EntryNew('aaa command entry')
  local first = rows()[1]
  eq(first.val, 'aaa command entry', 'first row')
  eq(first.entry:GetLemmaSign(), 'aaa command entry', 'headword of the new entry')

  local model = sec:GetEntry(0)
  local modelTerm = termOf(model)
  local entry = tolua.cast(doc:AllocateElementByName(model:GetElementName()), 'tcEntry')
  local lang = doc:AllocateElementByName(modelTerm:GetElementName())
  lang:SetAttributeS(lang:GetElement():FindAttributeByName('Term'), 'mmm scripted entry')
  entry:AddChildLast(lang)
  sec:InsertEntry(entry)
  eq(entry:GetLemmaSign(), 'mmm scripted entry', 'headword of the inserted entry')
  local row, val = rowOf(entry)
  assert(row, 'the inserted entry has a row')
  eq(val, 'mmm scripted entry', 'its row')
  assert(row > 0, 'it sorts after the first row')
  assert(sorted(rows()), 'the list is in order')
  assert(entry:IsNew() and entry:HasChanged(), 'the inserted entry is new and changed')
end)

check('a filter is built, applied and read back', function()
  local total = cs:GetNumLemmaListEntries()
  local word = rows()[2].val
  local f = tcFilter('[Text:' .. word .. ']')
  eq(f:GetFilterString(), '[Text:' .. word .. ']', 'filter text')
  cs:AddAndApplyUserFilter(f)
  local n = cs:GetNumLemmaListEntries()
  assert(n >= 1 and n < total, 'the filter keeps ' .. n .. ' of ' .. total .. ' rows')
  eq(cs:GetCurrentFilter(), f, 'current filter')
  eq(doc:GetCurrentFilter(0), f, 'the document\'s filter of the section')
  eq(cs:GetCurrentFilter():GetFilterString(), '[Text:' .. word .. ']', 'current filter text')
  assert(cs:IsFiltered(), 'filtered')
  for _, r in ipairs(rows()) do assert(f:Pass(r.entry), 'every row passes') end
  cs:UnapplyFilterIfAny()
  eq(cs:GetCurrentFilter(), nil, 'filter after unapplying')
  eq(cs:GetNumLemmaListEntries(), total, 'rows after unapplying')

  -- One of the filter pane's conditions, ticked and applied.
  local cond
  local conditions = cs:GetFilterConditions()
  for i = 0, conditions:size() - 1 do
    if conditions[i]:GetFilterString():find('^%[Element:') then cond = conditions[i] break end
  end
  assert(cond, 'an element condition')
  cs:DoResetFilter()
  cs:SelectFilterCondition(cond, true, true)
  cs:SetFilterModes(1, 0)
  cs:ApplyFilter()
  eq(cs:GetCurrentFilter(), cond, 'the ticked condition applied')
  cs:UnapplyFilterIfAny()
  cs:SelectFilterCondition(cond, true, false)

  -- A search filters nothing; its results page's link makes it the filter.
  cs:DoSearch(word, false)
  eq(cs:GetCurrentFilter(), nil, 'filter after a search')
  cs:OnLinkClicked('plov://SEARCH_AS_FILTER/')
  local s = cs:GetCurrentFilter()
  assert(s and s:GetFilterString():find(word, 1, true), 'the search as the filter')
  assert(cs:GetNumLemmaListEntries() < total, 'the search filter keeps fewer rows')
  cs:UnapplyFilterIfAny()
end)

check('static functions take both forms', function()
  tcSleep.MilliSleep(1)
  tcSleep:MilliSleep(1)
  local ok, err = pcall(tcFetch.Fetch, 'ftp://example.invalid/')
  assert(not ok and tostring(err):find('only http and https', 1, true), 'an ftp address refused by Fetch')
end)

print('DONE ' .. failures)
