local a = {}
for i = 1, 1000000 do a[i] = i end
local s = 0
for i = 1, 1000000 do s = s ~ a[i] end
print(s)
