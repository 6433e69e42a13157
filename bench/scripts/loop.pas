unit B;
function main: Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 10000000 do s := s + 1;
  Result := s;
end;
end.
