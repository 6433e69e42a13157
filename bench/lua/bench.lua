-- The programs of InterpreterBench.cpp in Lua; prints "name milliseconds"
-- (best of a few runs).
local function best(f)
  local t = math.huge
  for _ = 1, 5 do
    local c = os.clock()
    f()
    t = math.min(t, os.clock() - c)
  end
  return t * 1000
end

local function integer_loop()
  local s = 0
  for i = 1, 1000000 do s = s ~ i end
  assert(s == 1000000)
end

local function fib(n)
  if n < 2 then return n else return fib(n - 1) + fib(n - 2) end
end

local function string_concat()
  local s = ""
  for i = 1, 100000 do s = s .. "x" end
  assert(#s == 100000)
end

local function native_method()
  local obj, n = "abc", 0
  for i = 1, 100000 do n = n + obj:len() end
  assert(n == 300000)
end

print(string.format("BM_IntegerLoop %.3f", best(integer_loop)))
print(string.format("BM_Fib25 %.3f", best(function() assert(fib(25) == 75025) end)))
print(string.format("BM_StringConcat %.3f", best(string_concat)))
print(string.format("BM_NativeMethodCall %.3f", best(native_method)))
