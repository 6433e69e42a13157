local p = {x = 0, y = 0}
for i = 1, 1000000 do
  p.x = i
  p.y = p.y ~ p.x
end
print(p.y)
